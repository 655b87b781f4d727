#!/usr/bin/env python3
"""The message catalogue: reads the English and Japanese .po files, checks that they
agree, and writes the C++ table the programs are built with.

  catalogue.py --check EN.po JA.po
  catalogue.py [--windows] EN.po JA.po IDS.h TABLE.inc

Each entry is named by its msgctxt (a C++ identifier), carries the English source
text as msgid (and msgid_plural when a count chooses the form) and its text in the
file's language as msgstr. Placeholders are {name}; every text of an entry must
hold the same ones as its msgid. The Japanese texts say ディレクトリ, as Linux does;
--windows writes them with フォルダー, the word of Windows and its Explorer."""
import re
import sys

PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")
ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}


class CatalogueError(Exception):
    pass


def unquote(literal, where):
    if len(literal) < 2 or literal[0] != '"' or literal[-1] != '"':
        raise CatalogueError(f"{where}: expected a quoted string")
    body, text, i = literal[1:-1], [], 0
    while i < len(body):
        if body[i] == "\\":
            if i + 1 >= len(body) or body[i + 1] not in ESCAPES:
                raise CatalogueError(f"{where}: unknown escape in {literal}")
            text.append(ESCAPES[body[i + 1]])
            i += 2
        else:
            text.append(body[i])
            i += 1
    return "".join(text)


def read_po(path):
    """The entries of a .po file in order: dicts of msgctxt, msgid, msgid_plural, msgstr (a list)."""
    entries, entry, field = [], {}, None

    def finish():
        if entry:
            entries.append(dict(entry))
            entry.clear()

    with open(path, encoding="utf-8") as po:
        for number, raw in enumerate(po, 1):
            where = f"{path}:{number}"
            line = raw.strip()
            if not line or line.startswith("#"):
                if not line:
                    finish()
                    field = None
                continue
            if line.startswith('"'):
                if field is None:
                    raise CatalogueError(f"{where}: a continued string without a keyword")
                entry[field] += unquote(line, where)
                continue
            keyword, _, rest = line.partition(" ")
            match = re.fullmatch(r"msgstr\[(\d)\]", keyword)
            if keyword in ("msgctxt", "msgid") and keyword in entry:
                finish()
            if keyword not in ("msgctxt", "msgid", "msgid_plural", "msgstr") and not match:
                raise CatalogueError(f"{where}: unknown keyword {keyword}")
            field = f"msgstr[{match.group(1)}]" if match else keyword
            entry[field] = unquote(rest.strip(), where)
    finish()
    catalogue = {}
    for entry in entries:
        if entry.get("msgid") == "" and "msgctxt" not in entry:
            continue  # the header
        name = entry.get("msgctxt")
        if not name or not re.fullmatch(r"[A-Z][A-Za-z0-9]*", name):
            raise CatalogueError(f"{path}: entry {entry.get('msgid')!r} needs a msgctxt naming it (CamelCase)")
        if name in catalogue:
            raise CatalogueError(f"{path}: {name} appears twice")
        forms = [entry[k] for k in sorted(k for k in entry if k.startswith("msgstr["))]
        if "msgstr" in entry:
            forms = [entry["msgstr"]]
        catalogue[name] = {"msgid": entry.get("msgid", ""), "plural": entry.get("msgid_plural"), "forms": forms}
    return catalogue


def placeholders(text):
    return sorted(set(PLACEHOLDER.findall(text)))


def check(english, japanese):
    """Every problem with the two catalogues, as sentences."""
    problems = []
    for name in sorted(set(english) ^ set(japanese)):
        problems.append(f"{name}: only in the {'English' if name in english else 'Japanese'} catalogue")
    for name in sorted(set(english) & set(japanese)):
        en, ja = english[name], japanese[name]
        if (en["msgid"], en["plural"]) != (ja["msgid"], ja["plural"]):
            problems.append(f"{name}: the English source text differs between the catalogues")
        wanted = placeholders(en["msgid"])
        if en["plural"] is not None and placeholders(en["plural"]) != wanted:
            problems.append(f"{name}: msgid_plural has other placeholders than msgid")
        for language, entry, count in (("English", en, 2 if en["plural"] is not None else 1), ("Japanese", ja, 1)):
            if len(entry["forms"]) != count or not all(entry["forms"]):
                problems.append(f"{name}: the {language} text is missing")
                continue
            for form in entry["forms"]:
                if placeholders(form) != wanted:
                    problems.append(f"{name}: the {language} text has placeholders {placeholders(form)}, "
                                    f"the source {wanted}")
    return problems


def cxx_string(text):
    out = []
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in '"\\':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F and char != "?":  # "?" too: no trigraph surprises
            out.append(char)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def in_windows_words(japanese_text):
    return japanese_text.replace("ディレクトリ", "フォルダー")


def write_outputs(english, japanese, ids_path, table_path, windows=False):
    names = list(english)
    with open(ids_path, "w", encoding="utf-8") as ids:
        ids.write("// Generated from the .po files by catalogue.py; do not edit.\n#pragma once\n\n")
        ids.write("namespace korvel::messages {\n\nenum class Msg {\n")
        ids.writelines(f"  {name},\n" for name in names)
        ids.write("};\n\n}  // namespace korvel::messages\n")
    with open(table_path, "w", encoding="utf-8") as table:
        table.write("// Generated from the .po files by catalogue.py; do not edit.\n")
        table.write("// {English singular, English plural, Japanese}, in the order of Msg.\n")
        for name in names:
            en = english[name]["forms"]
            ja = japanese[name]["forms"][0]
            row = [en[0], en[-1], in_windows_words(ja) if windows else ja]
            table.write("{" + ", ".join(cxx_string(text) for text in row) + "},  // " + name + "\n")


def main(args):
    checking = args[:1] == ["--check"]
    if checking:
        args = args[1:]
    windows = not checking and args[:1] == ["--windows"]
    if windows:
        args = args[1:]
    if len(args) != (2 if checking else 4):
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    try:
        english, japanese = read_po(args[0]), read_po(args[1])
    except (CatalogueError, OSError) as error:
        sys.stderr.write(f"catalogue: {error}\n")
        return 1
    problems = check(english, japanese)
    for problem in problems:
        sys.stderr.write(f"catalogue: {problem}\n")
    if problems:
        return 1
    if not checking:
        write_outputs(english, japanese, args[2], args[3], windows)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
