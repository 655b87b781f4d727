#!/usr/bin/perl
# Loads a Palm database with Palm::PDB, a reader independent of ours, and prints
# what it found: the header fields, then each record as hex.
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

my $pdb = Palm::PDB->new;
$pdb->Load($ARGV[0]);
printf "name=%s type=%s creator=%s records=%d\n", unpack("H*", $pdb->{name}), $pdb->{type},
  $pdb->{creator}, scalar @{ $pdb->{records} };
printf "%s\n", unpack("H*", $_->{data}) for @{ $pdb->{records} };
