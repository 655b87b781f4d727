"""tbl2pdb splits CSV as Python's csv module does: the names and dates that
csv reads from each export, and from a file that csv itself writes with
commas, quotes and line breaks inside its fields, are the records that
tbl2pdb lists, for both kinds.

    csv_reader_test.py TBL2PDB DATA_DIR
"""
import csv
import io
import os
import re
import subprocess
import sys
import tempfile

tbl2pdb, data = sys.argv[1:3]
ENV = dict(os.environ, LC_ALL="C.UTF-8")
FIXTURES = [("google.csv", "utf-8", []), ("outlook.csv", "utf-8-sig", ["--date-order", "mdy"]),
            ("outlook.ja.csv", "cp932", [])]
COLUMNS = {
    "birthday": ("Birthday", "誕生日"),
    "anniversary": ("Anniversary", "記念日"),
    "name": ("Name",), "given": ("First Name", "Given Name", "名"),
    "middle": ("Middle Name", "Additional Name", "ミドル ネーム"), "family": ("Last Name", "Family Name", "姓"),
}


def date_of(text, month_first):
    """(year or ????)/month/day of the forms the exports write, read here on its own."""
    if m := re.fullmatch(r"(\d{4}|-)-?(\d{1,2})-(\d{1,2})|(\d{4})/(\d{1,2})/(\d{1,2})", text):
        year, month, day = [g for g in m.groups() if g is not None]
    else:
        first, second, year = text.split("/")
        month, day = (first, second) if month_first else (second, first)
    if year in ("-", "1604", "1900"):
        year = "????"
    return f"{year}/{int(month):02}/{int(day):02}"


def name_of(row):
    def get(key):
        return next((row[c].strip() for c in COLUMNS[key] if row.get(c, "").strip()), "")
    name = get("name")
    if not name:
        family, given = get("family"), " ".join(p for p in (get("given"), get("middle")) if p)
        japanese = any(ord(c) >= 0x2E80 for c in family + given)
        name = family + given if japanese or not (family and given) else f"{given} {family}"
    return re.sub(r"[ \t#\r\n]", "\u3000", name)


def expected(text, kind, month_first):
    lines = []
    for row in csv.DictReader(io.StringIO(text, newline="")):
        dates = [row[c].strip() for c in COLUMNS[kind] if row.get(c, "").strip() not in ("", "0/0/00")]
        if kind == "anniversary" and not dates:
            events = sorted({k.split(" - ")[0] for k in row if k and k.startswith("Event ")})
            dates = [row[f"{e} - Value"] for e in events
                     if (row.get(f"{e} - Label") or row.get(f"{e} - Type") or "").strip().lower() == "anniversary"]
        if dates and name_of(row):
            lines.append(f"{date_of(dates[0], True)} {name_of(row)}")
    return lines


def listed(path, kind, options):
    run = subprocess.run([tbl2pdb, "-k", kind, *options, "--list", path], capture_output=True, env=ENV)
    if run.returncode != 0:
        sys.exit(f"{path} -k {kind}: {run.stderr.decode()}")
    return run.stdout.decode().splitlines()


failures = 0


def check(path, text, options):
    global failures
    for kind in ("birthday", "anniversary"):
        want, got = expected(text, kind, True), listed(path, kind, options)
        if want != got:
            failures += 1
            print(f"{os.path.basename(path)} -k {kind}:\n  csv reads {want}\n  tbl2pdb lists {got}", file=sys.stderr)


for name, encoding, options in FIXTURES:
    path = os.path.join(data, name)
    with open(path, encoding=encoding, newline="") as f:
        check(path, f.read(), options)

# A file that csv writes, with every field quoted and the hard cases inside them.
rows = [["Name", "Notes", "Birthday", "Event 1 - Type", "Event 1 - Value"],
        ["Smith, Emma", 'said "hi",\r\nthen left', "1975-08-25", "Anniversary", "2001-06-10"],
        ['O"Brien', "", "--12-24", "Other", "2001-06-10"],
        ["Two\nLines", "a,b,c", "1980-01-02", "anniversary", "1999-09-09"],
        ["", "no name", "1980-01-03", "", ""]]
with tempfile.TemporaryDirectory() as folder:
    written = os.path.join(folder, "written.csv")
    with open(written, "w", encoding="utf-8", newline="") as f:
        csv.writer(f, quoting=csv.QUOTE_ALL).writerows(rows)
    with open(written, encoding="utf-8", newline="") as f:
        check(written, f.read(), [])

if failures:
    sys.exit(1)
print("Python's csv reads the same records from every CSV file")
