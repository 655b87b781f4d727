#include "convert/to_database.h"

#include "convert/error.h"
#include "convert/format/palm_db.h"
#include "convert/format/source_list.h"

namespace korvel {
namespace {

using messages::Msg;
using PassSummary = DatabaseWriter::PassSummary;

void Add(PassSummary& summary, std::size_t textBytes) {
  ++summary.records;
  summary.lengthDigest = (summary.lengthDigest ^ textBytes) * 1099511628211ULL;
}

// One pass; `lineEnds`, where given, sees its runs.
template <typename OnRecord>
PassSummary ReadPass(ListSource& source, DataKind kind, OnRecord onRecord, LineEndWatch* lineEnds = nullptr) {
  PassSummary summary;
  const std::unique_ptr<ListPass> pass = source.Pass();
  const auto onLine = [&](const SourceLine& line, std::string_view text) {
    Add(summary, text.size());
    onRecord(line, text);
  };
  if (lineEnds) {
    WatchedPass watched(*pass, *lineEnds);
    ForEachRecordLine(watched, kind, onLine);
  } else {
    ForEachRecordLine(*pass, kind, onLine);
  }
  return summary;
}

void RefuseChangedSource(const ListSource& source, const PassSummary& first, const PassSummary& later) {
  if (later == first) return;
  throw ConvertError(Msg::SourceChanged, {.path = source.path()});
}

}  // namespace

std::string PreparedDbName(std::string_view name) {
  // A zero byte would end the name in its field; what follows it is never stored.
  std::string shortened = ShortenDbName(name.substr(0, name.find('\0')));
  if (shortened.empty()) throw ConvertError(Msg::DatabaseNameEmpty);
  return shortened;
}

DatabaseWriter::DatabaseWriter(ListSource& source, DataKind kind) : source_(source), kind_(kind) {
  std::uint64_t records = 0;
  counted_ = ReadPass(
      source_, kind_,
      [&](const SourceLine&, std::string_view) {
        if (++records > kMaxRecords)
          throw ConvertError(Msg::TooManyRecords, {.path = source_.path(), .limit = kMaxRecords});
      },
      &lineEnds_);
}

void DatabaseWriter::WriteTo(ByteSink& out, std::string_view databaseName) {
  const std::uint32_t recordCount = records();
  WriteDbHeader(out, static_cast<std::uint16_t>(recordCount), databaseName, kind_);

  GatheredWrites gathered(out);
  std::uint32_t nextOffset = kHeaderBytes + recordCount * kRecordEntryBytes;
  const PassSummary listed = ReadPass(source_, kind_, [&](const SourceLine&, std::string_view text) {
    WriteRecordEntry(gathered, nextOffset);
    nextOffset += RecordBytes(text.size());
  });
  RefuseChangedSource(source_, counted_, listed);

  const PassSummary written = ReadPass(source_, kind_, [&](const SourceLine& line, std::string_view text) {
    WriteRecord(gathered, Record{YearOf(line), MonthOf(line), DayOf(line), text});
  });
  RefuseChangedSource(source_, counted_, written);
  gathered.Flush();
}

std::optional<std::string> ForEachRecord(ListSource& source, DataKind kind,
                                         const std::function<void(const Record&)>& visit) {
  LineEndWatch lineEnds;
  ReadPass(
      source, kind,
      [&](const SourceLine& line, std::string_view text) {
        visit(Record{YearOf(line), MonthOf(line), DayOf(line), text});
      },
      &lineEnds);
  return lineEnds.FirstCarriageReturnLine();
}

ConversionSummary ListToDatabase(std::string_view list, std::string_view databaseName, DataKind kind, ByteSink& out,
                                 const std::filesystem::path& listName) {
  std::string name = PreparedDbName(databaseName);
  ListBytes source(list, listName);
  DatabaseWriter writer(source, kind);
  writer.WriteTo(out, name);
  return {writer.records(), std::move(name), {}, writer.lineEnds().FirstCarriageReturnLine()};
}

}  // namespace korvel
