"""What the oracle tests of imports share: tbl2pdb lists what an independent
reader reads from SOURCE, for both kinds; the database of the file, given by
name or on standard input, is byte for byte the one its list gives."""
import os
import subprocess
import sys
import tempfile

ENV = dict(os.environ, LC_ALL="C.UTF-8")


def run(*args, stdin=None):
    return subprocess.run(args, env=ENV, check=True, capture_output=True, stdin=stdin)


def first_difference(a, b):
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))


def check(tbl2pdb, pdb2tbl, source, expected):
    """expected(kind) gives the list lines the reader finds; exits with the result."""
    failures = 0
    for kind in ("birthday", "anniversary"):
        want = expected(kind)
        got = run(tbl2pdb, "--list", "-k", kind, source).stdout.decode().splitlines()
        if got != want:
            print(f"{kind}: tbl2pdb lists {got}, the reader reads {want}", file=sys.stderr)
            failures += 1
        with tempfile.TemporaryDirectory() as work:
            from_file = os.path.join(work, "file.pdb")
            from_pipe = os.path.join(work, "pipe.pdb")
            from_list = os.path.join(work, "list.pdb")
            listed = os.path.join(work, "source.tbl")
            run(tbl2pdb, "-k", kind, "-n", "source", "-o", from_file, source)
            with open(source, "rb") as f:
                run(tbl2pdb, "-k", kind, "-n", "source", "-o", from_pipe, "-", stdin=f)
            run(pdb2tbl, from_file, "-o", listed)
            run(tbl2pdb, "-k", kind, "-n", "source", "-o", from_list, listed)
            blobs = [open(p, "rb").read() for p in (from_file, from_pipe, from_list)]
            for name, blob in zip(("standard input", "its list"), blobs[1:]):
                if blob != blobs[0]:
                    at = first_difference(blob, blobs[0])
                    print(f"{kind}: the database from {name} differs at offset {at}", file=sys.stderr)
                    failures += 1
    sys.exit(1 if failures else 0)
