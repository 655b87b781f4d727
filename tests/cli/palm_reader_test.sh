#!/bin/bash
# Converts the fixture list with tbl2pdb and checks what Perl's Palm::PDB reads back.
set -euo pipefail
tbl2pdb=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! perl -MPalm::PDB -e 1 2>/dev/null; then
  echo "Palm::PDB is missing (Debian package libpalm-perl)" >&2
  exit 1
fi
for kind in birthday anniversary; do
  "$tbl2pdb" -k "$kind" -o "$work/$kind.pdb" "$data/friends.tbl"
  perl "$(dirname "$0")/../tools/dump_pdb.pl" "$work/$kind.pdb" >"$work/$kind.txt"
  diff -u "$data/friends.$kind.palm-pdb.txt" "$work/$kind.txt"
done
echo "Palm::PDB reads both databases as expected"
