"""Date, prescription and drug lists of the stand-in host."""

from datetime import datetime, timedelta


def dates_list_generator(date, daysNum):
    """(texts "dd.mm.yyyy", texts "dd.mm") of the daysNum days from the date
    on: element n - 1 is the date of cycle day n."""
    start = date.date() if isinstance(date, datetime) else date
    days = [start + timedelta(days=n) for n in range(daysNum)]
    return [day.strftime('%d.%m.%Y') for day in days], [day.strftime('%d.%m') for day in days]


def prescription_list_generator(protocol_source, dates):
    """(date, line) for every administration line of the day blocks (the
    blocks after the first three), the k-th day block taking the k-th date."""
    lines = []
    blocks = protocol_source[3:] if isinstance(protocol_source, list) else []
    for k, block in enumerate(blocks):
        if not isinstance(block, list):
            continue
        day = dates[k] if k < len(dates) else ''
        for item in block[1:]:
            if isinstance(item, str) and item.strip():
                lines.append((day, item.strip()))
    return lines


def drug_list_generator(prescription_list):
    """The distinct lines of the prescription, in order of appearance."""
    seen = []
    for _, line in prescription_list:
        if line not in seen:
            seen.append(line)
    return seen
