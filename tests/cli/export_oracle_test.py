"""pdb2tbl's calendars and contacts as independent readers read them:
python3-icalendar (with dateutil for the recurrence), python3-vobject and
Python's csv give back the dates and texts of the list the database was made
from, for both kinds; and tbl2pdb turns each export back into the same
database byte for byte.

    export_oracle_test.py TBL2PDB PDB2TBL
"""
import csv
import datetime
import os
import sys
import tempfile

import icalendar
import vobject
from dateutil import rrule

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from import_oracle import first_difference, run  # noqa: E402

tbl2pdb, pdb2tbl = sys.argv[1:3]

# (year or None when unknown, month, day, text)
ENTRIES = [
    (1975, 8, 25, "Emma"),
    (1976, 2, 29, "山田太郎"),
    (None, 2, 29, "閏日"),
    (None, 12, 3, "田中\u3000花子"),
    (1980, 1, 2, 'Smith,John;"Jr"\\x:'),
    (2000, 10, 10, "とても長い名前の人でございまして、折り返しの境目にかかる文字を確かめます" * 2),
    (1, 1, 1, "①ｶﾅ"),
]
MARKS = {"birthday": " xx ", "anniversary": " a "}
FORMATS = {"icalendar": "ics", "vcard": "vcf", "csv": "csv"}

failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: {got!r}, expected {want!r}")


def list_of(kind):
    lines = ["# exports"]
    for year, month, day, text in ENTRIES:
        shown = "????" if year is None else f"{year:04}"
        lines.append(f"{shown}/{month:02}/{day:02}{MARKS[kind]}{text}")
    return ("\n".join(lines) + "\n").encode("cp932")


def read_icalendar(path, kind):
    with open(path, "rb") as f:
        data = f.read()
    check(f"{path}: line ends", data.count(b"\n"), data.count(b"\r\n"))
    check(f"{path}: longest line", max(len(line) for line in data.split(b"\r\n")) <= 75, True)
    events = icalendar.Calendar.from_ical(data).walk("VEVENT")
    read = []
    for event in events:
        start = event["dtstart"].dt
        check(f"{path}: an all-day start", type(start), datetime.date)
        rule = event["rrule"]
        check(f"{path}: yearly", rule["FREQ"], ["YEARLY"])
        check(f"{path}: categories", [str(c) for c in event["categories"].cats], [kind.capitalize()])
        # 29 February falls on the last day of February in a common year.
        after = rrule.rrulestr(event["rrule"].to_ical().decode(), dtstart=datetime.datetime.combine(start, datetime.time()))
        in2025 = after.after(datetime.datetime(2025, 1, 1), inc=True)
        want = (2, 28) if (start.month, start.day) == (2, 29) else (start.month, start.day)
        check(f"{path}: {event['summary']} in 2025", (in2025.year, in2025.month, in2025.day), (2025, *want))
        year = None if start.year == 1604 else start.year
        read.append((year, start.month, start.day, str(event["summary"])))
    uids = [str(event["uid"]) for event in events]
    check(f"{path}: distinct UIDs", len(set(uids)), len(uids))
    return read


def date_parts(text):
    year, month, day = text.split("-")[-3:] if not text.startswith("--") else ("", *text[2:].split("-"))
    return (int(year) if year else None), int(month), int(day)


def read_vcard(path, kind):
    with open(path, encoding="utf-8", newline="") as f:
        cards = list(vobject.readComponents(f.read()))
    read = []
    for card in cards:
        check(f"{path}: version", card.version.value, "3.0")
        check(f"{path}: N", card.n.value.family, card.fn.value)
        if kind == "birthday":
            line = card.bday
        else:
            line = card.x_abdate
            check(f"{path}: its group", (line.group, card.x_ablabel.group), ("item1", "item1"))
            check(f"{path}: X-ANNIVERSARY", card.x_anniversary.value, line.value)
            check(f"{path}: its label", card.x_ablabel.value, "_$!<Anniversary>!$_")
        year, month, day = date_parts(line.value)
        omitted = line.params.get("X-APPLE-OMIT-YEAR")
        if omitted:
            check(f"{path}: the year omitted", (omitted, year), (["1604"], 1604))
            year = None
        read.append((year, month, day, card.fn.value))
    return read


def read_csv(path, kind):
    with open(path, "rb") as f:
        check(f"{path}: its mark", f.read(3), b"\xef\xbb\xbf")
    with open(path, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.DictReader(f))
    read = []
    for row in rows:
        if kind == "birthday":
            value = row["Birthday"]
        else:
            check(f"{path}: its label", row["Event 1 - Label"], "Anniversary")
            value = row["Event 1 - Value"]
        read.append((*date_parts(value), row["First Name"]))
    return read


READERS = {"icalendar": read_icalendar, "vcard": read_vcard, "csv": read_csv}

with tempfile.TemporaryDirectory() as work:
    for kind in MARKS:
        source = os.path.join(work, f"{kind}.tbl")
        with open(source, "wb") as f:
            f.write(list_of(kind))
        database = os.path.join(work, f"{kind}.pdb")
        run(tbl2pdb, "-k", kind, "-n", "dates", "-o", database, source)
        original = open(database, "rb").read()
        for format, extension in FORMATS.items():
            export = os.path.join(work, f"{kind}.{extension}")
            # By the name's extension, and by --to to standard output: the same bytes.
            run(pdb2tbl, "-o", export, database)
            check(f"{kind} {format}: --to", run(pdb2tbl, "--to", format, database).stdout, open(export, "rb").read())
            check(f"{kind} {format}", READERS[format](export, kind), ENTRIES)
            back = os.path.join(work, f"{kind}.{extension}.pdb")
            run(tbl2pdb, "-k", kind, "-n", "dates", "-o", back, export)
            again = open(back, "rb").read()
            if again != original:
                failures.append(f"{kind} {format}: the database made again differs at {first_difference(again, original)}")

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
