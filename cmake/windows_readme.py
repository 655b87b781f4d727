#!/usr/bin/env python3
"""Writes the zip's README.txt, the one Notepad opens, from README.md: what each
program is, the README's Windows section up to its first subsection (what a
user needs; building follows), and where the full manual is. UTF-8 with a
byte-order mark and CRLF line ends, as Notepad and other Windows editors take
text for UTF-8 without guessing.

    windows_readme.py README.md VERSION README.txt
"""
import re
import sys
import textwrap


def section(readme, title):
    """The lines of a `## title` section up to its first subsection or the next section."""
    lines = readme.splitlines()
    try:
        start = lines.index(f"## {title}") + 1
    except ValueError:
        sys.exit(f"windows_readme.py: README.md has no section \"## {title}\"")
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("##")), len(lines))
    return lines[start:end]


def plain(line):
    """A line of Markdown as plain text: links as their text, code as it stands."""
    line = re.sub(r"\[([^]]*)\]\([^)]*\)", r"\1", line)
    return line.replace("`", "")


def table_rows(lines):
    """A Markdown table without its head, a row as its first cell and, indented
    below it, the others."""
    out = []
    for row in lines[2:]:
        first, *rest = (plain(cell.strip()) for cell in row.strip().strip("|").split("|"))
        out += textwrap.wrap(first, 78, initial_indent="  ", subsequent_indent="  ")
        out += textwrap.wrap("; ".join(rest), 78, initial_indent="      ", subsequent_indent="      ")
    return out


def text_of(lines):
    out, table, fenced = [], [], False
    for line in lines + [""]:
        if line.startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            out.append("    " + line)
            continue
        if line.startswith("|"):
            table.append(line)
            continue
        if table:
            out += table_rows(table)
            table = []
        out.append(plain(line))
    while out and not out[-1]:
        out.pop()
    return out


def main():
    source, version, target = sys.argv[1:]
    with open(source, encoding="utf-8") as f:
        readme = f.read()
    title = f"Korvel Data Converter {version}"
    web = f"korvel-converter-{version}-web.html"
    lines = [
        title,
        "=" * len(title),
        "",
        "Turns a dated text list (*.tbl, one entry a line, Shift-JIS) into a Palm OS",
        "record database (.pdb) of birthday or anniversary records, and back.",
        "",
        "  korvel-converter.exe  the window: choose a list, the kind and the names, and convert",
        "  tbl2pdb.exe           the command line: lists into databases (tbl2pdb.exe --help)",
        "  pdb2tbl.exe           the way back: a database into the list that gives it again",
        f"  {web}",
        "                        the same conversion as a web page, for any browser, offline",
        "",
        "Windows",
        "-------",
    ]
    lines += text_of(section(readme, "Windows"))
    lines += [
        "",
        "The full manual",
        "---------------",
        "",
        "README.md beside this file (in Japanese: README.ja.md) is the whole manual:",
        "the window, every option of tbl2pdb and pdb2tbl, the encodings, the web page",
        "and the messages. doc\\format.md describes the list and the database byte",
        "by byte. tbl2pdb.exe --help and pdb2tbl.exe --help list the options.",
        "",
        "Licences: LICENSE (the converter's own, MIT) and, in licenses\\, the notices",
        "of the MinGW-w64 runtime and winpthreads and of GCC's runtime (libgcc,",
        "libstdc++), which the programs carry linked in.",
    ]
    with open(target, "w", encoding="utf-8-sig", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
