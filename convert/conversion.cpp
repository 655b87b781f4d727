#include "convert/conversion.h"

#include <filesystem>
#include <system_error>

#include "convert/error.h"
#include "convert/files/file_io.h"
#include "convert/format/palm_db.h"
#include "convert/platform/files.h"

namespace korvel {
namespace {

using messages::Msg;

// What a pass saw of the record lines: how many, and a digest of their text
// lengths. Passes that agree on both put every record where its entry points.
struct PassSummary {
  std::uint64_t records = 0;
  std::uint64_t lengthDigest = 14695981039346656037ULL;

  void Add(std::size_t textBytes) {
    ++records;
    lengthDigest = (lengthDigest ^ textBytes) * 1099511628211ULL;
  }
  bool operator==(const PassSummary&) const = default;
};

class StatusScope {
 public:
  explicit StatusScope(const StatusCallback& status) : status_(status) {
    if (status_) status_(RunStage::Started);
  }
  ~StatusScope() {
    if (status_) status_(RunStage::Finished);
  }
  StatusScope(const StatusScope&) = delete;
  StatusScope& operator=(const StatusScope&) = delete;

 private:
  const StatusCallback& status_;
};

template <typename OnRecord>
PassSummary ReadPass(SourceFile& source, DataKind kind, OnRecord onRecord) {
  PassSummary summary;
  LineReader reader(source);
  std::string_view piece;
  while (reader.Next(piece)) {
    if (!StartsRecordLine(piece.front())) continue;
    const SourceLine line(piece);
    const std::string_view text = TextOf(line, kind);
    summary.Add(text.size());
    onRecord(line, text);
  }
  return summary;
}

std::string PreparedDbName(const std::string& name) {
  // A zero byte would end the name in its field; what follows it is never stored.
  std::string shortened = ShortenDbName(std::string_view(name.c_str()));
  if (shortened.empty()) throw ConvertError(Msg::DatabaseNameEmpty);
  return shortened;
}

void RefuseEmptyPaths(const ConversionRequest& request) {
  if (request.sourcePath.empty()) throw ConvertError(Msg::SourcePathEmpty);
  if (request.outputPath.empty()) throw ConvertError(Msg::OutputPathEmpty);
}

void RefuseOutputThatIsSource(const ConversionRequest& request) {
  if (platform::SameFile(request.sourcePath, request.outputPath)) {
    throw ConvertError(Msg::OutputIsSource, {.path = request.outputPath});
  }
}

void RefuseChangedSource(const ConversionRequest& request, const PassSummary& first, const PassSummary& later) {
  if (later == first) return;
  throw ConvertError(Msg::SourceChanged, {.path = request.sourcePath});
}

}  // namespace

ConversionSummary Convert(const ConversionRequest& request, const StatusCallback& status) {
  const StatusScope scope(status);
  const std::string dbName = PreparedDbName(request.databaseName);
  RefuseEmptyPaths(request);
  RefuseOutputThatIsSource(request);
  const DataKind kind = request.kind;

  SourceFile source(request.sourcePath, request.dashIsStandardStream, SourceFile::Passes::Several);
  // Stops at once past the limit: a list may be endless.
  std::uint64_t records = 0;
  const PassSummary counted = ReadPass(source, kind, [&](const SourceLine&, std::string_view) {
    if (++records > kMaxRecords)
      throw ConvertError(Msg::TooManyRecords, {.path = request.sourcePath, .limit = kMaxRecords});
  });

  OutputFile out(request.outputPath, request.dashIsStandardStream);
  const auto recordCount = static_cast<std::uint32_t>(counted.records);
  WriteDbHeader(out, static_cast<std::uint16_t>(recordCount), dbName, kind);

  std::uint32_t nextOffset = kHeaderBytes + recordCount * kRecordEntryBytes;
  const PassSummary listed = ReadPass(source, kind, [&](const SourceLine&, std::string_view text) {
    WriteRecordEntry(out, nextOffset);
    nextOffset += RecordBytes(text.size());
  });
  RefuseChangedSource(request, counted, listed);

  const PassSummary written =
      ReadPass(source, kind, [&](const SourceLine& line, std::string_view) { WriteRecord(out, line, kind); });
  RefuseChangedSource(request, counted, written);

  out.Commit();
  return {recordCount, dbName};
}

void ForEachRecord(const std::filesystem::path& sourcePath, DataKind kind,
                   const std::function<void(const RecordView&)>& visit, bool dashIsStandardInput) {
  SourceFile source(sourcePath, dashIsStandardInput, SourceFile::Passes::One);
  ReadPass(source, kind, [&](const SourceLine& line, std::string_view text) {
    visit(RecordView{YearOf(line), MonthOf(line), DayOf(line), text});
  });
}

}  // namespace korvel
