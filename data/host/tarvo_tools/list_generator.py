"""Date, prescription and drug lists of the stand-in host. The prescription
and drug lists are a plain format of this stand-in, not the host's."""

import re
from datetime import datetime, timedelta

_NUMBERING = re.compile(r'^\d+\.\s*')


def dates_list_generator(date, daysNum):
    """(texts "dd.mm.yyyy", texts "dd.mm") of the daysNum days from the date
    on: element n - 1 of each is the date of cycle day n."""
    start = date.date() if isinstance(date, datetime) else date
    days = [start + timedelta(days=n) for n in range(int(daysNum))]
    return [day.strftime('%d.%m.%Y') for day in days], [day.strftime('%d.%m') for day in days]


def prescription_list_generator(protocol_source, dates):
    """(date, line) for every administration line of the day blocks (the
    blocks after the first three): the k-th day block takes the k-th date,
    its lines are the items after its header, trimmed."""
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
    """(line, count): each distinct administration of the prescription
    without its number on the day ("1. "), in order of appearance, and how
    many times it is given."""
    counts = {}
    for _, line in prescription_list:
        drug = _NUMBERING.sub('', line)
        counts[drug] = counts.get(drug, 0) + 1
    return list(counts.items())
