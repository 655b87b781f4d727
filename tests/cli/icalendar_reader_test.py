"""tbl2pdb reads calendars as an independent reader does: the yearly events
that python3-icalendar reads from an iCalendar file, their start dates in
their own zones and their summaries, are the records that tbl2pdb lists, for
both kinds; the database of the file, given by name or on standard input, is
byte for byte the one its list gives.

    icalendar_reader_test.py TBL2PDB PDB2TBL CALENDAR.ICS
"""
import datetime
import os
import re
import sys

import icalendar

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import import_oracle  # noqa: E402

tbl2pdb, pdb2tbl, calendar = sys.argv[1:4]
KINDS = {"birthday": ("birthday", "birthdays", "誕生日"), "anniversary": ("anniversary", "anniversaries", "記念日")}


def date_of(start):
    """The date as the event writes it: a date-time's own date, in its own zone."""
    date = start.date() if isinstance(start, datetime.datetime) else start
    year = "????" if date.year in (1604, 1900) else f"{date.year:04}"
    return f"{year}/{date.month:02}/{date.day:02}"


def categories_of(event):
    found = event.get("categories")
    if found is None:
        return set()
    groups = found if isinstance(found, list) else [found]
    return {str(c).strip().lower() for group in groups for c in group.cats}


def expected(kind):
    with open(calendar, "rb") as f:
        events = icalendar.Calendar.from_ical(f.read()).walk("VEVENT")
    lines = []
    for event in events:
        rule = event.get("rrule")
        if rule is None or "YEARLY" not in rule.get("FREQ", []) or "summary" not in event:
            continue
        other = next(k for k in KINDS if k != kind)
        categories = categories_of(event)
        if categories & set(KINDS[other]) and not categories & set(KINDS[kind]):
            continue
        name = re.sub(r"[ \t#\n]", "\u3000", str(event["summary"]).strip())
        lines.append(f"{date_of(event['dtstart'].dt)} {name}")
    return lines


import_oracle.check(tbl2pdb, pdb2tbl, calendar, expected)
