#!/usr/bin/env python3
"""Checks what a Windows user unpacks or installs, the zip or the installer's
files unpacked into a folder:

    windows_package_test.py korvel-converter-VERSION-windows-x64.zip
    windows_package_test.py FOLDER

README.txt is UTF-8 with a byte-order mark and CRLF line ends and every program
it names is there; the runtime's notices are there; every link and picture of
the Markdown files leads to a file that is there.
"""
import pathlib
import posixpath
import re
import sys
import zipfile

PROGRAMS = ("korvel-converter.exe", "tbl2pdb.exe", "pdb2tbl.exe")
NOTICES = {
    "licenses/mingw-w64-runtime.txt": ("winpthreads", "Lockless Inc.", "ZPL-2.1"),
    "licenses/gcc-runtime.txt": ("GCC RUNTIME LIBRARY EXCEPTION", "libstdc++"),
}


def package_files(path):
    """Every file of the package by its path below the top folder, with its bytes."""
    if path.is_dir():
        files = {str(f.relative_to(path)).replace("\\", "/"): f.read_bytes() for f in path.rglob("*") if f.is_file()}
    else:
        with zipfile.ZipFile(path) as z:
            files = {name: z.read(name) for name in z.namelist() if not name.endswith("/")}
    tops = {name.split("/", 1)[0] for name in files}
    if len(tops) == 1 and all("/" in name for name in files):
        # The zip holds one folder named after the version.
        files = {name.split("/", 1)[1]: data for name, data in files.items()}
    return files


def text_problems(name, data):
    problems = []
    if not data.startswith(b"\xef\xbb\xbf"):
        problems.append(f"{name} does not start with a UTF-8 byte-order mark")
    try:
        data.decode("utf-8")
    except UnicodeDecodeError as e:
        problems.append(f"{name} is not UTF-8 at offset {e.start}")
    bare = re.search(rb"(?<!\r)\n|\r(?!\n)", data)
    if bare:
        problems.append(f"{name} has a line end other than CRLF at offset {bare.start()}")
    return problems


def readme_problems(files):
    readme = files.get("README.txt")
    if readme is None:
        return ["no README.txt"]
    problems = text_problems("README.txt", readme)
    text = readme.decode("utf-8", "replace")
    named = set(re.findall(r"[\w.-]+\.exe\b|korvel-converter-[\w.]+-web\.html", text))
    problems += [f"README.txt does not name {p}" for p in PROGRAMS if p not in named]
    problems += [f"README.txt names {n}, which is not there" for n in sorted(named) if n not in files]
    return problems


def notice_problems(files):
    problems = []
    for name, phrases in NOTICES.items():
        if name not in files:
            problems.append(f"no {name}")
            continue
        text = files[name].decode("utf-8")
        problems += [f"{name} lacks \"{p}\"" for p in phrases if p not in text]
        if re.search(r"(?<!\r)\n", text):
            problems.append(f"{name} has a line end other than CRLF")
    return problems


def link_problems(files):
    problems = []
    for name in sorted(n for n in files if n.endswith(".md")):
        folder = posixpath.dirname(name)
        for target in re.findall(r"\]\(([^)#\s]+)[^)]*\)", files[name].decode("utf-8")):
            if re.match(r"[a-z]+:", target):
                continue
            if posixpath.normpath(posixpath.join(folder, target)) not in files:
                problems.append(f"{name} links to {target}, which is not there")
    return problems


def main():
    files = package_files(pathlib.Path(sys.argv[1]))
    problems = [f"no {p}" for p in PROGRAMS if p not in files]
    problems += readme_problems(files) + notice_problems(files) + link_problems(files)
    for problem in problems:
        print(f"{sys.argv[1]}: {problem}", file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"{sys.argv[1]}: README.txt, the notices and every link hold ({len(files)} files)")


if __name__ == "__main__":
    main()
