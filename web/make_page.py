#!/usr/bin/env python3
"""Makes the page one self-contained HTML file: its style, the module's script
and the page's script inline, the module's WebAssembly gzipped as base64
(its tables shrink to a third; the browser's DecompressionStream opens it;
zopfli's gzip, some 6 % smaller than zlib's best and the same bytes on every
run, is what keeps the page within its bound), and a
Content-Security-Policy that allows exactly those and nothing from elsewhere.

  make_page.py INDEX.html PAGE.css PAGE.js MODULE.js MODULE.wasm VERSION OUT.html
  make_page.py --check-size OUT.html"""
import base64
import gzip
import hashlib
import re
import subprocess
import sys

MAX_BYTES = 250 * 1024
MAX_GZIPPED_BYTES = 120 * 1024


def source_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii") + "'"


def without_comments(source, comment):
    """The source's lines without their indentation, blank lines and lines of
    comment only: what a reader of the page's source needs, the page need not
    carry, and its size is bounded. The sources hold no text that spans lines."""
    lines = (line.strip() for line in comment.sub("", source).split("\n"))
    return "\n".join(line for line in lines if line) + "\n"


def gzipped_file(path):
    return subprocess.run(["zopfli", "--gzip", "-c", path], check=True, stdout=subprocess.PIPE).stdout


def make_page(index, style, page_script, module_script, wasm_gzipped, version):
    style = without_comments(style, re.compile(r"/\*.*?\*/", re.S))
    page_script = without_comments(page_script, re.compile(r"^\s*//.*$", re.M))
    script = module_script.strip() + "\n" + page_script.strip() + "\n"
    for marker in ("</script", "<!--"):
        if marker in script.lower():
            raise SystemExit(f"make_page: the script holds {marker!r}, which would end its element")
    # No default source; the one script and the one style by their hashes;
    # WebAssembly compiled from the bytes the script hands over.
    policy = "; ".join([
        "default-src 'none'",
        f"script-src {source_hash(script)} 'wasm-unsafe-eval'",
        f"style-src {source_hash(style)}",
        "img-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    page = index
    for marker, value in (("@CSP@", policy), ("@STYLE@", style), ("@WASM@", base64.b64encode(wasm_gzipped).decode("ascii")),
                          ("@SCRIPT@", script), ("@VERSION@", version)):
        page = page.replace(marker, value)
    return page


def check_size(path):
    with open(path, "rb") as page:
        data = page.read()
    gzipped = len(gzip.compress(data, 9))
    print(f"{path}: {len(data)} bytes, {gzipped} gzipped")
    if len(data) > MAX_BYTES or gzipped > MAX_GZIPPED_BYTES:
        print(f"more than {MAX_BYTES} bytes or {MAX_GZIPPED_BYTES} gzipped", file=sys.stderr)
        return 1
    return 0


def main(args):
    if len(args) == 2 and args[0] == "--check-size":
        return check_size(args[1])
    if len(args) != 7:
        print(__doc__, file=sys.stderr)
        return 2
    index_path, style_path, page_path, module_path, wasm_path, version, out_path = args

    def read(path):
        with open(path, encoding="utf-8") as text:
            return text.read()

    page = make_page(read(index_path), read(style_path), read(page_path), read(module_path), gzipped_file(wasm_path),
                     version)
    with open(out_path, "w", encoding="utf-8") as out:
        out.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
