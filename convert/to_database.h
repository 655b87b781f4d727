#pragma once

// List to database: the three passes over a source list, from any source that
// can be read again from its start (a file, its spool, bytes in memory), into
// any ByteSink. Nothing here opens a file.
//
// The whole job on a list in memory, as the web page calls it once the list
// is code page 932 bytes (ListInCodePage932 in encoding.h turns a UTF-8 or
// UTF-16 list into them):
//
//   korvel::StringSink out;
//   const korvel::ConversionSummary summary =
//       korvel::ListToDatabase(listBytes, databaseName, korvel::DataKind::Birthday, out, "friends.tbl");
//   // out.bytes() is the database file; summary.records its record count and
//   // summary.databaseName the name as its field holds it.
//
// Failures throw ConvertError (messages/ turns one into a sentence).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "convert/encoding.h"
#include "convert/format/byte_sink.h"
#include "convert/format/data_kind.h"
#include "convert/format/line_ends.h"
#include "convert/format/list_source.h"
#include "convert/format/record.h"

namespace korvel {

// What a conversion wrote: the record count and the name as stored (code page 932).
struct ConversionSummary {
  std::uint32_t records = 0;
  std::string databaseName;
  Detection encoding{};  // what the list was read as
  // The first line of a list whose lines end in carriage returns alone (see LineEndWatch).
  std::optional<std::string> carriageReturnLine;
};

// A database name (code page 932 bytes) as its field stores it: up to a zero
// byte, cut to whole characters within 31 bytes. Throws when nothing is left.
std::string PreparedDbName(std::string_view name);

// The three passes. Constructing it is pass 1, which counts the record lines
// (and throws past kMaxRecords, at once: a list may be endless); WriteTo()
// writes the header, then the record list from pass 2 and the records from
// pass 3. A later pass that sees other records than the first throws, so an
// entry never points at the wrong record.
class DatabaseWriter {
 public:
  DatabaseWriter(ListSource& source, DataKind kind);
  std::uint32_t records() const { return static_cast<std::uint32_t>(counted_.records); }
  // `databaseName` as PreparedDbName() gives it.
  void WriteTo(ByteSink& out, std::string_view databaseName);
  // What pass 1 saw of the list's line ends.
  const LineEndWatch& lineEnds() const { return lineEnds_; }

  // What a pass saw: how many records, and a digest of their text lengths.
  struct PassSummary {
    std::uint64_t records = 0;
    std::uint64_t lengthDigest = 14695981039346656037ULL;
    bool operator==(const PassSummary&) const = default;
  };

 private:
  ListSource& source_;
  DataKind kind_;
  PassSummary counted_;
  LineEndWatch lineEnds_;
};

// Calls `visit` for each record of `source` for `kind`, in list order, in one
// pass; returns the first line of a list whose lines end in carriage returns
// alone (see LineEndWatch).
std::optional<std::string> ForEachRecord(ListSource& source, DataKind kind,
                                         const std::function<void(const Record&)>& visit);

// The whole job on a list in memory: the database of `list`, code page 932
// bytes, for `kind`, named `databaseName` (code page 932 bytes, which it
// prepares as PreparedDbName does), into `out`; `listName` is the list that
// errors name.
ConversionSummary ListToDatabase(std::string_view list, std::string_view databaseName, DataKind kind, ByteSink& out,
                                 const std::filesystem::path& listName = {});

}  // namespace korvel
