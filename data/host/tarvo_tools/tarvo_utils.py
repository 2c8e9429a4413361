"""Helpers of the stand-in host."""

from datetime import date, datetime

# The day ages are counted on: the start date of the run, which the runner
# sets before it calls create(), so that a preview or a self-check gives the
# same doses on every day it is run. None: today.
START_DATE = None


def _as_date(value):
    if isinstance(value, datetime):
        return value.date()
    if isinstance(value, date):
        return value
    return datetime.strptime(str(value), '%d-%m-%Y').date()


def calc_age(dob):
    """Whole years from a birth date "dd-mm-yyyy" (or a date) to
    START_DATE."""
    born = _as_date(dob)
    day = _as_date(START_DATE) if START_DATE is not None else date.today()
    return day.year - born.year - ((day.month, day.day) < (born.month, born.day))
