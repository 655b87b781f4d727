#include "convert/format/pdb_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "convert/format/palm_db.h"
#include "convert/format/plain_record.h"
#include "convert/format/plain_record_fast.h"

namespace korvel {
namespace {

constexpr std::uint16_t kResourceDatabaseAttribute = 0x0001;

// Whether `text` holds a zero byte: only looked for in a text that may hold
// one (TextHoldsLowByte).
bool HoldsZero(std::string_view text) { return std::memchr(text.data(), '\0', text.size()) != nullptr; }

// Whether `bytes`, read as UTF-16 after their byte-order mark, hold the
// type and creator of one of our databases as characters: a database that a
// shell took for text and wrote again (as PowerShell 5.1's ">" does).
bool StartsWithUtf16Mark(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

bool IsUtf16TextOfOurDatabase(std::string_view bytes) {
  if (!StartsWithUtf16Mark(bytes)) return false;
  const bool littleEndian = bytes.starts_with("\xFF\xFE");
  for (const DataKind kind : {DataKind::Birthday, DataKind::Anniversary}) {
    const std::string stored = std::string(TypeCodeOf(kind)) + std::string(kCreatorCode);
    std::string codes;
    for (const char c : stored) codes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    if (bytes.find(codes) != std::string_view::npos) return true;
  }
  return false;
}

// PdbSummary::layoutDigest: one multiplication a number, as each waits for
// the one before.
class LayoutDigest {
 public:
  void Add(std::uint64_t number) { value_ = (value_ ^ number) * kPrime; }
  std::uint64_t value() const { return value_; }

 private:
  static constexpr std::uint64_t kPrime = 1099511628211ULL;
  std::uint64_t value_ = 14695981039346656037ULL;
};

// PdbSummary::recordsDigest: eight bytes a step in four lanes that do not
// wait for each other, so that it costs little beside the reading itself.
class RecordsDigest {
 public:
  void Add(std::string_view bytes) {
    std::uint64_t lanes[4] = {value_, value_ + 1, value_ + 2, value_ + 3};
    std::size_t at = 0;
    for (; at + sizeof lanes <= bytes.size(); at += sizeof lanes) {
      for (std::size_t k = 0; k < 4; ++k) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at + 8 * k, 8);
        lanes[k] = std::rotl((lanes[k] ^ word) * kOdd, 29);
      }
    }
    std::uint64_t rest = bytes.size();
    for (; at < bytes.size(); ++at) rest = (rest ^ static_cast<unsigned char>(bytes[at])) * kPrime;
    for (const std::uint64_t lane : lanes) value_ = std::rotl((value_ ^ lane) * kOdd, 29);
    value_ = (value_ ^ rest) * kOdd;
  }
  std::uint64_t value() const { return value_; }

 private:
  static constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ULL;
  static constexpr std::uint64_t kPrime = 1099511628211ULL;
  std::uint64_t value_ = 14695981039346656037ULL;
};

// Reads one file's bytes front to back; every check that fails throws with
// the file's name.
class StrictReader {
 public:
  StrictReader(DatabaseSource source, std::uint64_t fileBytes) : source_(source), fileBytes_(fileBytes) {}

  // Fills `db` (a PdbDatabase's summary too, so that none is copied).
  void Read(PdbSummary& db, const RecordVisitor& visit) {
    db.fileBytes = fileBytes_;
    if (fileBytes_ > kMaxPdbFileBytes)
      Fail({.fault = PdbFault::TooLarge, .value = fileBytes_, .high = kMaxPdbFileBytes});
    if (fileBytes_ < kHeaderBytes) Fail({.fault = PdbFault::ShortHeader, .value = fileBytes_, .low = kHeaderBytes});
    header_ = std::string(Take(kHeaderBytes));
    db.header = ReadHeader();
    RefuseUtf16Text(db.header);
    db.kind = KindOf(db.header);
    ListFlags flags;
    const std::unique_ptr<std::uint32_t[]> offsets = ReadRecordList(db.header, flags, db.layoutDigest);
    const std::span<const std::uint32_t> starts(offsets.get(), std::size_t{db.header.recordCount} + 1);
    const std::size_t records = starts.size() - 1;
    CheckInfoBlocks(db.header, starts);
    if (records > 0) Skip(starts.front() - ListEnd(db.header));
    bool unassignedSet = false;
    RecordsDigest recordsDigest;
    std::vector<PdbRecord> run(std::min(records, kMostRecordsTakenAtOnce));
    for (std::size_t k = 0; k < records;) {
      const std::size_t end = EndOfRecordsTakenAtOnce(starts, k);
      const std::uint32_t from = starts[k];
      const std::string_view taken = Take(starts[end] - from);
      recordsDigest.Add(taken);
      ReadRecords(starts.subspan(k, end - k + 1), k, taken.data(), unassignedSet, run.data());
      visit(db, k, std::span(run).first(end - k));
      k = end;
    }
    db.recordsDigest = recordsDigest.value();
    if (unassignedSet) db.departures.push_back(WriterDeparture::UnassignedRecordBytes);
    NoteHeaderDepartures(db.header, db.departures);
    NoteListDepartures(db.header, starts, flags, db.departures);
    std::sort(db.departures.begin(), db.departures.end());
    db.departures.erase(std::unique(db.departures.begin(), db.departures.end()), db.departures.end());
  }

 private:
  // The records of a piece that pass their checks: each takes kSmallestRecordBytes
  // or more, and a piece of more than one record lies within kMostTakenAtOnce
  // bytes. A record that fails throws before it is put in place.
  static constexpr std::size_t kMostRecordsTakenAtOnce = kMostTakenAtOnce / kSmallestRecordBytes + 1;

  // What the record list's entries hold beside their offsets.
  struct ListFlags {
    bool attributes = false;
    bool uniqueIds = false;
  };

  [[noreturn]] static void Fail(PdbFaultDetail detail) { throw PdbFaultFound(std::move(detail)); }

  std::string_view Take(std::uint64_t count) { return source_(static_cast<std::size_t>(count)); }

  void Skip(std::uint64_t count) {
    constexpr std::uint64_t kStep = kMostTakenAtOnce;
    while (count > 0) {
      const std::uint64_t step = std::min(count, kStep);
      Take(step);
      count -= step;
    }
  }

  // A count fixed at compile time, so that the record list's entries are
  // decoded in a few instructions each.
  template <std::size_t Count>
  static std::uint64_t BigEndian(std::string_view bytes, std::size_t offset) {
    const auto* stored = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    const auto byte = [&](std::size_t i) { return std::uint64_t{stored[i]} << 8 * (Count - 1 - i); };
    return [&]<std::size_t... I>(std::index_sequence<I...>) { return (byte(I) | ...); }
    (std::make_index_sequence<Count>{});
  }
  std::uint16_t Word(std::size_t offset) const { return static_cast<std::uint16_t>(BigEndian<2>(header_, offset)); }
  std::uint32_t Long(std::size_t offset) const { return static_cast<std::uint32_t>(BigEndian<4>(header_, offset)); }

  PdbHeader ReadHeader() const {
    const std::string_view bytes = header_;
    PdbHeader header;
    header.type = std::string(bytes.substr(kTypeOffset, 4));
    header.creator = std::string(bytes.substr(kCreatorOffset, 4));
    header.attributes = Word(kAttributesOffset);
    header.version = Word(kVersionOffset);
    header.creationDate = Long(kCreationDateOffset);
    header.modificationDate = Long(kModificationDateOffset);
    header.backupDate = Long(kBackupDateOffset);
    header.modificationNumber = Long(kModificationNumberOffset);
    header.appInfoOffset = Long(kAppInfoOffset);
    header.sortInfoOffset = Long(kSortInfoOffset);
    header.uniqueIdSeed = Long(kUniqueIdSeedOffset);
    header.recordCount = Word(kRecordCountOffset);
    const std::string_view nameField = bytes.substr(0, kNameFieldBytes);
    header.name = std::string(nameField.substr(0, nameField.find('\0')));
    return header;
  }

  // The type and creator of such text lie past the header: the header's 68
  // bytes before them take at most 136 as UTF-16.
  void RefuseUtf16Text(const PdbHeader& header) {
    constexpr std::size_t kReachOfTheCodes = 2 + 2 * (kCreatorOffset + 4);
    if (KnownKind(header) != DataKind::Other || !StartsWithUtf16Mark(header_)) return;
    const std::uint64_t more = std::min<std::uint64_t>(fileBytes_, kReachOfTheCodes) - kHeaderBytes;
    if (IsUtf16TextOfOurDatabase(header_ + std::string(Take(more)))) Fail({.fault = PdbFault::Utf16Text});
  }

  static DataKind KnownKind(const PdbHeader& header) {
    if (header.creator != kCreatorCode) return DataKind::Other;
    for (const DataKind known : {DataKind::Birthday, DataKind::Anniversary}) {
      if (header.type == TypeCodeOf(known)) return known;
    }
    return DataKind::Other;
  }

  // The type comes first: a file of another kind is named for what it is,
  // not for what would be damaged if it were ours.
  DataKind KindOf(const PdbHeader& header) const {
    const DataKind kind = KnownKind(header);
    if (kind == DataKind::Other) {
      Fail({.fault = PdbFault::ForeignType, .offset = kTypeOffset, .bytes = header.type + header.creator});
    }
    if (header.attributes & kResourceDatabaseAttribute) {
      Fail({.fault = PdbFault::ResourceDatabase, .offset = kAttributesOffset, .value = header.attributes});
    }
    if (header.name.size() == kNameFieldBytes) Fail({.fault = PdbFault::UnterminatedName});
    if (const std::uint32_t next = Long(kNextRecordListOffset); next != 0) {
      Fail({.fault = PdbFault::ChainedRecordList, .offset = kNextRecordListOffset, .value = next});
    }
    return kind;
  }

  static std::uint64_t ListEnd(const PdbHeader& header) {
    return kHeaderBytes + std::uint64_t{kRecordEntryBytes} * header.recordCount;
  }

  // The records' offsets, checked entry by entry, and after them the file's
  // end: record k ends where k + 1 starts. The list is taken in pieces, so
  // that the buffer under the source stays small; the offsets are not cleared
  // first, as each is written before it is read.
  std::unique_ptr<std::uint32_t[]> ReadRecordList(const PdbHeader& header, ListFlags& flags,
                                                  std::uint64_t& layoutDigest) {
    const std::uint64_t listEnd = ListEnd(header);
    if (listEnd > fileBytes_) {
      Fail({.fault = PdbFault::RecordListPastEnd,
            .offset = kRecordCountOffset,
            .value = listEnd,
            .low = header.recordCount,
            .high = fileBytes_});
    }
    constexpr std::size_t kEntriesAtOnce = kMostTakenAtOnce / kRecordEntryBytes;
    std::unique_ptr<std::uint32_t[]> offsets(new std::uint32_t[std::size_t{header.recordCount} + 1]);
    const std::uint64_t fileBytes = fileBytes_;
    std::uint64_t lowest = listEnd;  // where the next record may start
    std::uint64_t attributesAndIds = 0;
    LayoutDigest digest;
    for (std::size_t first = 0; first < header.recordCount; first += kEntriesAtOnce) {
      const std::size_t count = std::min<std::size_t>(header.recordCount - first, kEntriesAtOnce);
      const std::string_view piece = Take(std::uint64_t{kRecordEntryBytes} * count);
      std::uint64_t pieceAttributesAndIds = 0;
      for (std::size_t i = 0; i < count; ++i) {
        // The offset, the attributes byte and the unique ID's three bytes.
        const std::uint64_t entry = BigEndian<kRecordEntryBytes>(piece, kRecordEntryBytes * i);
        const auto offset = static_cast<std::uint32_t>(entry >> 32);
        pieceAttributesAndIds |= entry;
        if (offset < lowest || offset >= fileBytes) FailEntry(first + i, offset, listEnd, lowest - 1);
        offsets[first + i] = offset;
        digest.Add(offset);
        lowest = std::uint64_t{offset} + 1;
      }
      attributesAndIds |= pieceAttributesAndIds;
    }
    offsets[header.recordCount] = static_cast<std::uint32_t>(fileBytes_);  // at most kMaxPdbFileBytes
    digest.Add(fileBytes_);
    layoutDigest = digest.value();
    flags.attributes = (attributesAndIds & 0xFF000000) != 0;
    flags.uniqueIds = (attributesAndIds & 0x00FFFFFF) != 0;
    return offsets;
  }

  // Entry `k` of the record list holds an offset that is not past the one
  // before it, `previous`, or lies outside the records' part of the file.
  [[noreturn]] void FailEntry(std::size_t k, std::uint32_t offset, std::uint64_t listEnd,
                              std::uint64_t previous) const {
    const std::size_t offsetInFile = kHeaderBytes + kRecordEntryBytes * k;
    if (offset < listEnd)
      Fail({.fault = PdbFault::OffsetInsideList, .offset = offsetInFile, .record = k, .value = offset, .low = listEnd});
    if (offset >= fileBytes_)
      Fail({.fault = PdbFault::OffsetOutsideFile,
            .offset = offsetInFile,
            .record = k,
            .value = offset,
            .high = fileBytes_});
    Fail(
        {.fault = PdbFault::OffsetNotAscending, .offset = offsetInFile, .record = k, .value = offset, .low = previous});
  }

  // Info blocks, where a file has them, lie between the record list and the
  // first record.
  void CheckInfoBlocks(const PdbHeader& header, std::span<const std::uint32_t> starts) const {
    const std::uint64_t low = ListEnd(header);
    const std::uint64_t high = starts.front();
    for (const auto& [field, offset] :
         {std::pair{kAppInfoOffset, header.appInfoOffset}, std::pair{kSortInfoOffset, header.sortInfoOffset}}) {
      if (offset != 0 && (offset < low || offset > high)) {
        Fail({.fault = PdbFault::InfoBlockMisplaced, .offset = field, .value = offset, .low = low, .high = high});
      }
    }
  }

  // The records from `first` on that are taken in one piece: as many as lie
  // within kMostTakenAtOnce bytes, and at least one.
  std::size_t EndOfRecordsTakenAtOnce(std::span<const std::uint32_t> starts, std::size_t first) const {
    const std::uint64_t limit = starts[first] + std::uint64_t{kMostTakenAtOnce};
    if (fileBytes_ <= limit) return starts.size() - 1;
    // Before the first record that starts past the limit, the one that ends
    // past it (the file's end lies past it too).
    const auto startsPast =
        std::upper_bound(starts.begin() + static_cast<std::ptrdiff_t>(first) + 1, starts.end(), limit);
    return std::max(first + 1, static_cast<std::size_t>(startsPast - starts.begin()) - 1);
  }

  // Checks the records that start at `starts` but the last, which holds where
  // the last record ends, from record `first` on, whose bytes lie one after
  // another from `bytes`, and puts them in `results`: in place, as a record
  // built apart and copied costs more than its checks. Each holds its fixed
  // fields and its text ending in the one zero byte, its last. A record as the
  // converter writes it, which a line carries as it stands, is judged in a
  // few comparisons of whole blocks; any other is judged field by field,
  // where each fault is found in its order.
  [[gnu::noinline]] void ReadRecords(std::span<const std::uint32_t> starts, std::size_t first, const char* bytes,
                                     bool& unassignedSet, PdbRecord* results) const {
    std::uint32_t offset = starts[0];
    for (std::size_t i = 1; i < starts.size(); ++i) {
      const std::uint32_t next = starts[i];
      const std::string_view record(bytes, next - offset);
      if (IsPlainAsWritten(record)) {
        Put(offset, record, true, *results);
      } else {
        ReadRecordFieldByField(first + i - 1, offset, record, unassignedSet, *results);
      }
      ++results;
      bytes += record.size();
      offset = next;
    }
  }

  [[gnu::noinline]] void ReadRecordFieldByField(std::size_t k, std::uint32_t offset, std::string_view record,
                                                bool& unassignedSet, PdbRecord& result) const {
    if (record.size() < kSmallestRecordBytes)
      Fail({.fault = PdbFault::RecordTooShort,
            .offset = offset,
            .record = k,
            .value = record.size(),
            .low = kSmallestRecordBytes});
    if (record[kMarkerOffset] != kRecordMarker) {
      Fail({.fault = PdbFault::WrongMarker,
            .offset = offset + kMarkerOffset,
            .record = k,
            .value = static_cast<unsigned char>(record[kMarkerOffset])});
    }
    const std::string_view text = StoredTextOf(record);
    const bool aboveStops = !TextHoldsLowByte(record);
    if (record.back() != '\0' || (!aboveStops && HoldsZero(text))) {
      FailAtZero(k, offset, record);
    }
    unassignedSet |= UnassignedBytesSet(record);
    Put(offset, record, PlainFields(record.substr(kYearOffset, 4), text.size(), aboveStops), result);
  }

  // A valid record into `result`, its parts stored small and loaded large.
  static void Put(std::uint32_t offset, std::string_view record, bool plain, PdbRecord& result) {
    result.offset = offset;
    result.month = static_cast<std::uint8_t>(record[kMonthOffset]);
    result.day = static_cast<std::uint8_t>(record[kDayOffset]);
    std::memcpy(result.year.data(), record.data() + kYearOffset, result.year.size());
    result.text = StoredTextOf(record);
    result.plain = plain;
  }

  // A record whose text does not end in its last byte, the first zero.
  [[noreturn]] void FailAtZero(std::size_t k, std::uint32_t offset, std::string_view record) const {
    const std::size_t zero = record.find('\0', kRecordFixedBytes);
    if (zero == std::string_view::npos) {
      Fail({.fault = PdbFault::TextWithoutZero,
            .offset = offset + kRecordFixedBytes,
            .record = k,
            .high = offset + record.size()});
    }
    Fail({.fault = PdbFault::BytesAfterText,
          .offset = offset + zero + 1,
          .record = k,
          .value = record.size() - zero - 1});
  }

  // The bytes between the marker and the text, which the converter leaves zero.
  static bool UnassignedBytesSet(std::string_view record) {
    static_assert(kRecordFixedBytes - kUnassignedOffset == 9);
    std::uint64_t first8 = 0;
    std::memcpy(&first8, record.data() + kUnassignedOffset, sizeof first8);
    return first8 != 0 || record[kRecordFixedBytes - 1] != '\0';
  }

  void NoteHeaderDepartures(const PdbHeader& header, std::vector<WriterDeparture>& departures) const {
    if (header.name.empty()) departures.push_back(WriterDeparture::EmptyName);
    const std::string_view afterName =
        std::string_view(header_).substr(header.name.size(), kNameFieldBytes - header.name.size());
    if (afterName.find_first_not_of('\0') != std::string_view::npos) {
      departures.push_back(WriterDeparture::BytesAfterName);
    }
    if (header.attributes != 0 || header.version != 0 || header.modificationNumber != 0 || header.uniqueIdSeed != 0) {
      departures.push_back(WriterDeparture::HeaderFieldsSet);
    }
    if (header.creationDate != 0 || header.modificationDate != 0 || header.backupDate != 0) {
      departures.push_back(WriterDeparture::DatesSet);
    }
    if (header.appInfoOffset != 0 || header.sortInfoOffset != 0) departures.push_back(WriterDeparture::InfoBlocks);
  }

  void NoteListDepartures(const PdbHeader& header, std::span<const std::uint32_t> starts, const ListFlags& flags,
                          std::vector<WriterDeparture>& departures) const {
    const std::uint64_t firstRecord = starts.front();
    if (firstRecord != ListEnd(header)) departures.push_back(WriterDeparture::GapAfterRecordList);
    if (flags.attributes) departures.push_back(WriterDeparture::RecordAttributes);
    if (flags.uniqueIds) departures.push_back(WriterDeparture::UniqueIds);
  }

  DatabaseSource source_;
  std::uint64_t fileBytes_;
  std::string header_;
};

}  // namespace

PdbSummary ReadPdb(DatabaseSource source, std::uint64_t fileBytes, const RecordVisitor& visit) {
  PdbSummary db;
  StrictReader(source, fileBytes).Read(db, visit);
  return db;
}

PdbDatabase ReadPdb(std::string_view bytes) {
  DatabaseBytes source(bytes);
  PdbDatabase db;
  StrictReader(source, bytes.size()).Read(db, [&](const PdbSummary&, std::size_t, std::span<const PdbRecord> records) {
    db.records.insert(db.records.end(), records.begin(), records.end());
  });
  return db;
}

}  // namespace korvel
