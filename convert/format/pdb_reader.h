#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/format/data_kind.h"
#include "convert/format/function_ref.h"
#include "convert/format/palm_db.h"
#include "convert/format/record.h"
#include "convert/format/source_list.h"

namespace korvel {

// The largest database file that is read; the largest one the converter
// writes is about 41 MiB.
inline constexpr std::uint64_t kMaxPdbFileBytes = std::uint64_t{64} * 1024 * 1024;

// What a strict reading found wrong with a database file.
enum class PdbFault {
  TooLarge,
  ShortHeader,
  UnterminatedName,
  ResourceDatabase,
  ForeignType,
  Utf16Text,
  ChainedRecordList,
  RecordListPastEnd,
  InfoBlockMisplaced,
  OffsetInsideList,
  OffsetOutsideFile,
  OffsetNotAscending,
  RecordTooShort,
  WrongMarker,
  TextWithoutZero,
  BytesAfterText,
};

inline constexpr std::size_t kNoRecord = static_cast<std::size_t>(-1);

// Where and what: `offset` is the first byte at fault; `record` the record's
// index from 0 (kNoRecord for the header); `value` the number found there and
// `low`/`high` the bounds it broke, where the fault has them (the sentences
// in convert/messages/pdb_faults.cpp say which is which).
struct PdbFaultDetail {
  PdbFault fault = PdbFault::ShortHeader;
  std::uint64_t offset = 0;
  std::size_t record = kNoRecord;
  std::uint64_t value = 0;
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::string bytes{};  // the type and creator as stored
};

// What a strict reading throws where the bytes are not a database it reads:
// the fault alone. The file's name and the sentence are added above the
// format (PdbFormatError in convert/messages/pdb_faults.h).
class PdbFaultFound : public std::exception {
 public:
  explicit PdbFaultFound(PdbFaultDetail detail) : detail_(std::move(detail)) {}
  const PdbFaultDetail& detail() const { return detail_; }
  const char* what() const noexcept override { return "damaged database"; }

 private:
  PdbFaultDetail detail_;
};

// Everywhere a valid database departs from what the converter itself writes.
enum class WriterDeparture {
  EmptyName,
  BytesAfterName,
  HeaderFieldsSet,  // attributes, version, modification number, unique ID seed
  DatesSet,
  InfoBlocks,
  GapAfterRecordList,
  RecordAttributes,
  UniqueIds,
  UnassignedRecordBytes,
};

struct PdbHeader {
  std::string name;  // the bytes before the name field's zero byte
  std::uint16_t attributes = 0;
  std::uint16_t version = 0;
  std::uint32_t creationDate = 0;
  std::uint32_t modificationDate = 0;
  std::uint32_t backupDate = 0;
  std::uint32_t modificationNumber = 0;
  std::uint32_t appInfoOffset = 0;
  std::uint32_t sortInfoOffset = 0;
  std::string type;
  std::string creator;
  std::uint32_t uniqueIdSeed = 0;
  std::uint16_t recordCount = 0;
};

// The longest text that a line of either kind carries.
inline constexpr std::size_t kMostPlainTextBytes = kMaxPieceBytes - kBirthdayTextColumn;
static_assert(kBirthdayTextColumn >= kAnniversaryTextColumn, "a birthday's line holds the shorter text");

// A record and where the database holds it.
struct PdbRecord : Record {
  std::uint32_t offset = 0;
  // Set by the reading alone, where a line carries the record as it stands
  // (PlainFields): the year starts a record line and holds no line feed, every
  // byte of the text lies above "#" (no zero byte, none that ends a text in a
  // line), and the text is at most kMostPlainTextBytes. Its stored bytes are
  // then in memory as the database holds them (FixedFieldsOf). False where it
  // is not so, and in records made elsewhere.
  bool plain = false;
};

// The fixed fields of a record that the reading found plain, as the database
// stores them: they lie just before its text, as long as its text does. A
// writer may then copy the record's text in blocks that reach back into them.
inline std::string_view FixedFieldsOf(const PdbRecord& record) {
  assert(record.plain);
  return {record.text.data() - kRecordFixedBytes, kRecordFixedBytes};
}

// What a database is, apart from its records.
struct PdbSummary {
  PdbHeader header;
  DataKind kind = DataKind::Birthday;
  std::uint64_t fileBytes = 0;
  // Of the records' offsets and the file's size: two readings that agree on
  // it found each record where the other did, as long.
  std::uint64_t layoutDigest = 0;
  // Of every byte of its records: two readings that agree on it and on the
  // layout found the same records.
  std::uint64_t recordsDigest = 0;
  std::vector<WriterDeparture> departures;  // empty: byte for byte as the converter writes it

  bool AsTheConverterWrites() const { return departures.empty(); }
};

// True when two readings found the same database, as a list gives it: the
// same layout, kind, name and record bytes.
inline bool ReadTheSame(const PdbSummary& a, const PdbSummary& b) {
  return a.layoutDigest == b.layoutDigest && a.recordsDigest == b.recordsDigest && a.kind == b.kind &&
         a.header.recordCount == b.header.recordCount && a.header.name == b.header.name;
}

struct PdbDatabase : PdbSummary {
  std::vector<PdbRecord> records;
};

// Where a strict reading takes a database's bytes from, front to back, once:
// called with a count, the next `count` bytes, valid until the next call. A
// source that ends before the size it was read for throws. A reading takes at
// most kMostTakenAtOnce bytes at a time, but for a record longer than that:
// the records of a piece are held while it is read, and smaller pieces keep
// the memory a reading touches, each page of it new to the process, small.
using DatabaseSource = FunctionRef<std::string_view(std::size_t count)>;
inline constexpr std::size_t kMostTakenAtOnce = std::size_t{8} * 1024;

// The bytes of a whole database in memory; they must outlive it.
class DatabaseBytes {
 public:
  explicit DatabaseBytes(std::string_view bytes) : rest_(bytes) {}
  std::string_view operator()(std::size_t count) {
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
  }

 private:
  std::string_view rest_;
};

// Called for the records in file order, a run of them at a time (as many as
// were read at once), with the database as far as it is read (its header and
// kind) and the index of the run's first record from 0: a database holds tens
// of thousands of records, and a call for each would cost more than most of
// them. The records and their texts are valid during the call only.
using RecordVisitor =
    FunctionRef<void(const PdbSummary& database, std::size_t first, std::span<const PdbRecord> records)>;

// Checks the database of `fileBytes` bytes that `source` gives, as a strict
// reader of the format does, and returns what it is; `visit` sees each record.
// Throws PdbFaultFound with the offset and what is wrong. Holds the record
// list and one record at a time, never the whole file.
PdbSummary ReadPdb(DatabaseSource source, std::uint64_t fileBytes, const RecordVisitor& visit);

// The same for `bytes`, a whole database file; the records' texts view `bytes`.
// Never returns part of a damaged file.
PdbDatabase ReadPdb(std::string_view bytes);

// A database that a job reads strictly as often as it needs, each Read() one
// reading from its start as ReadPdb gives it: a file, or bytes in memory.
class DatabaseReadings {
 public:
  // The file that errors name.
  virtual const std::filesystem::path& path() const = 0;
  // Throws a damaged database as a PdbFormatError naming path().
  virtual PdbSummary Read(const RecordVisitor& visit) = 0;
  // Throws ConvertError when the database may have been written since
  // `read`, the last reading, began and reads otherwise now; bytes in memory
  // cannot change.
  virtual void RefuseIfChangedSince(const PdbSummary& read) { static_cast<void>(read); }

 protected:
  ~DatabaseReadings() = default;
};

}  // namespace korvel
