"""Helpers of the stand-in host."""

from datetime import date, datetime

# Ages are counted on a fixed day, so that tests get the same doses every year.
AGE_REFERENCE_DAY = date(2025, 1, 1)


def calc_age(dob):
    """Full years on AGE_REFERENCE_DAY of a birth date given as "dd-mm-yyyy"
    (or as a date)."""
    if isinstance(dob, datetime):
        born = dob.date()
    elif isinstance(dob, date):
        born = dob
    else:
        born = datetime.strptime(str(dob), '%d-%m-%Y').date()
    day = AGE_REFERENCE_DAY
    return day.year - born.year - ((day.month, day.day) < (born.month, born.day))
