#!/usr/bin/env python3
"""The Japanese README's commands are the README's: every command in a code
block of README.ja.md (each line of a sh or bat block, each "$ " line of a
plain one, and a synopsis) stands in a code block of README.md too, so the two
cannot drift apart. Comments after "#" are each README's own.

  readme_ja_commands.py README.md README.ja.md"""
import re
import sys


def blocks(path):
    """(language, lines) of each fenced code block."""
    found, language, lines = [], None, None
    with open(path, encoding="utf-8") as readme:
        for line in readme.read().splitlines():
            fence = re.fullmatch(r"```(\w*)", line)
            if fence and lines is None:
                language, lines = fence.group(1), []
            elif line == "```" and lines is not None:
                found.append((language, lines))
                lines = None
            elif lines is not None:
                lines.append(line)
    return found


def without_comment(line):
    return re.sub(r"\s+#.*$", "", line).rstrip()


def commands(path):
    """The commands of a README, comments dropped."""
    found = []
    for language, lines in blocks(path):
        if language in ("sh", "bat"):
            found += [without_comment(line) for line in lines if line.strip() and not line.lstrip().startswith("#")]
        elif lines and not lines[0].startswith("$ ") and not any(line.startswith("$ ") for line in lines):
            found += [line.rstrip() for line in lines]  # a synopsis
        else:
            found += [without_comment(line[2:]) for line in lines if line.startswith("$ ")]
    return found


def main(english_path, japanese_path):
    english = set(commands(english_path))
    japanese = commands(japanese_path)
    missing = [command for command in japanese if command not in english]
    for command in missing:
        print(f"{japanese_path}: \"{command}\" is in no code block of {english_path}", file=sys.stderr)
    if not japanese:
        print(f"{japanese_path}: no commands found", file=sys.stderr)
    if missing or not japanese:
        return 1
    print(f"the {len(japanese)} commands of {japanese_path} are {english_path}'s")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    sys.exit(main(sys.argv[1], sys.argv[2]))
