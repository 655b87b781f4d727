#!/usr/bin/perl
# Writes a database as a Palm desktop tool would, with Palm::PDB: a backup of
# the handheld's records, with dates, record attributes and unique IDs set and
# the two bytes of padding after the record list. Usage: KIND OUTPUT
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

my ($kind, $output) = @ARGV;
my $pdb = Palm::Raw->new;
$pdb->{name} = "\x97\x46\x92\x42 backup";
$pdb->{type} = $kind eq "anniversary" ? "AnvD" : "BthD";
$pdb->{creator} = "Korv";
$pdb->{attributes}{backup} = 1;
$pdb->{ctime} = 1700000000;
$pdb->{mtime} = 1700000100;
$pdb->{baktime} = 1700000200;

# Month, day, year, text: calendar dates, "?" dates, and Shift-JIS text.
my @records = ([8, 25, "1975", "TARO"], [165, 3, "????", "\x93\x63\x92\x86"], [12, 165, "2001", ""],
  [1, 2, "1980", "\x89\xD4\x8E\x71"]);
my $id = 0x1000;
for my $fields (@records) {
  my ($month, $day, $year, $text) = @$fields;
  my $record = $pdb->append_Record;
  $record->{data} = pack("CC", $month, $day) . $year . "r" . ("\0" x 9) . $text . "\0";
  $record->{attributes}{dirty} = 1;
  $record->{id} = $id++;
}
$pdb->Write($output);
