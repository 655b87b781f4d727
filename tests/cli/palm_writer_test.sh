#!/bin/bash
# A database that Perl's Palm::PDB writes, as a desktop tool backs up the
# handheld, read by pdb2tbl and converted back by tbl2pdb: Palm::PDB then finds
# the same name, type, creator and records in both.
set -euo pipefail
pdb2tbl=$1
tbl2pdb=$2
tools=$(dirname "$0")/../tools
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! perl -MPalm::PDB -e 1 2>/dev/null; then
  echo "Palm::PDB is missing (Debian package libpalm-perl)" >&2
  exit 1
fi
for kind in birthday anniversary; do
  perl "$tools/write_backup_pdb.pl" "$kind" "$work/$kind.pdb"
  "$pdb2tbl" -o "$work/$kind.tbl" "$work/$kind.pdb"
  "$tbl2pdb" -k "$kind" -n "友達 backup" -o "$work/again.pdb" "$work/$kind.tbl"
  perl "$tools/dump_pdb.pl" "$work/$kind.pdb" >"$work/backup.txt"
  perl "$tools/dump_pdb.pl" "$work/again.pdb" >"$work/again.txt"
  diff -u "$work/backup.txt" "$work/again.txt"
  "$pdb2tbl" --info "$work/$kind.pdb" | grep -qx "as tbl2pdb writes it: no"
done
echo "pdb2tbl reads what Palm::PDB writes, and tbl2pdb gives back the same records"
