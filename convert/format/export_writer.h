#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "convert/format/byte_sink.h"
#include "convert/format/list_writer.h"
#include "convert/format/pdb_reader.h"

// The records of a database as a calendar or an address book takes them:
// iCalendar (RFC 5545), vCard 3.0 (RFC 2426) or a CSV file (RFC 4180) with
// the columns of Google Contacts. Texts are code page 932 in the database
// and UTF-8 here, through the one contract of convert/cp932.h.
//
// Choices that phones and calendars decide between:
// - A year that is not known ("????") is written as 1604: a leap year, so
//   that 29 February is a date in it, and the year that phones write for a
//   date without one (vCard adds Apple's X-APPLE-OMIT-YEAR=1604, which drops
//   it on reading). The CSV writes "--MM-DD", as Google's own export does.
// - A 29 February event recurs on the last day of February
//   (BYMONTH=2;BYMONTHDAY=-1): on the 28th in common years, as phones show
//   such a birthday, where the plain yearly rule would skip three years in four.
// - UID: a digest of the database's name and type, the record's index and
//   its bytes, so that the same database gives the same events again.
//   DTSTAMP: the header's modification date, else its creation date, else
//   the start of 1904 (which a date of 0 stands for), so that the output is
//   the same on every run.
namespace korvel {

enum class ExportFormat { List, ICalendar, VCard, Csv };

// The year that stands for one not known.
inline constexpr unsigned kUnknownYear = 1604;

// nullopt when the record gives an entry: its date is a day of the calendar
// (its year four digits from 0001, or "????") and its text code page 932
// without control bytes.
std::optional<UncarriedRecord> WhyNoEntryCarries(const PdbRecord& record, std::size_t index);

// How many of `records`, from the first, give an entry each.
std::size_t EntriesFromTheStart(std::span<const PdbRecord> records);

// Writes the entries of records into `out`: the file's opening when made,
// each entry, and its closing in Finish(), which hands on what is held.
class ExportWriter {
 public:
  ExportWriter(ByteSink& out, ExportFormat format, const PdbSummary& db);
  ExportWriter(const ExportWriter&) = delete;
  ExportWriter& operator=(const ExportWriter&) = delete;

  // The entries of `records`, whose first is record `first`, from the first
  // up to one that gives none; returns how many it wrote.
  std::size_t WriteCarried(std::span<const PdbRecord> records, std::size_t first);
  void Finish();

 private:
  void Put(const PdbRecord& record, std::size_t index);
  void PutEvent(const PdbRecord& record, std::size_t index);
  void PutCard(const PdbRecord& record);
  void PutRow(const PdbRecord& record);
  // A content line, folded at 75 octets without cutting a character.
  void PutLine(std::string_view line);

  GatheredWrites out_;
  ExportFormat format_;
  DataKind kind_;
  std::uint64_t databaseDigest_;  // of the name and type, the start of each UID
  std::string stamp_;             // DTSTAMP's value
  std::string entry_;             // the entry being put together, reused
  std::string text_;              // a record's text in UTF-8, reused
};

}  // namespace korvel
