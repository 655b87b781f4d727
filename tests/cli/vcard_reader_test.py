"""tbl2pdb reads contacts as an independent reader does: the dates and names
that python3-vobject reads from a vCard file are the records that tbl2pdb
lists, for both kinds; the database of the file, given by name or on standard
input, is byte for byte the one its list gives.

    vcard_reader_test.py TBL2PDB PDB2TBL CONTACTS.VCF
"""
import os
import re
import sys

import vobject

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import import_oracle  # noqa: E402

tbl2pdb, pdb2tbl, contacts = sys.argv[1:4]
ANNIVERSARIES = ("anniversary", "x-anniversary", "x-evolution-anniversary", "x-kaddressbook-x-anniversary")


def date_of(text):
    """(year or ????, month, day) of a vCard date, read here on its own."""
    m = re.match(r"^(\d{4}|--)-?(\d{2})-?(\d{2})", text)
    year, month, day = m.groups()
    if year in ("--", "1604", "1900"):
        year = "????"
    return f"{year}/{month}/{day}"


def name_of(card):
    if "fn" in card.contents and card.fn.value.strip():
        name = card.fn.value.strip()
    else:
        n = card.n.value
        japanese = any(ord(c) >= 0x2E80 for c in n.family + n.given)
        name = n.family + n.given if japanese else f"{n.given} {n.family}"
    return re.sub(r"[ \t#\n]", "\u3000", name)


def expected(kind):
    with open(contacts, newline="") as f:
        cards = list(vobject.readComponents(f.read(), allowQP=True))
    lines = []
    for card in cards:
        dates = []
        if kind == "birthday":
            dates = [c.value for c in card.contents.get("bday", [])]
        else:
            for key in ANNIVERSARIES:
                dates += [c.value for c in card.contents.get(key, [])]
            for date in card.contents.get("x-abdate", []):
                labels = [l for l in card.contents.get("x-ablabel", []) if l.group == date.group]
                if labels and labels[0].value == "_$!<Anniversary>!$_":
                    dates.append(date.value)
        if dates:
            lines.append(f"{date_of(dates[0])} {name_of(card)}")
    return lines


import_oracle.check(tbl2pdb, pdb2tbl, contacts, expected)
