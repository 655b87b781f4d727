#include "convert/conversion.h"

#include <filesystem>
#include <system_error>

#include "convert/cp932.h"
#include "convert/error.h"
#include "convert/files/file_io.h"

namespace korvel {
namespace {

using messages::Msg;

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

void RefuseEmptyPaths(const ConversionRequest& request) {
  if (request.sourcePath.empty()) throw ConvertError(Msg::SourcePathEmpty);
  if (request.outputPath.empty()) throw ConvertError(Msg::OutputPathEmpty);
}

// Pass 1. A list found to be UTF-8 only after its first block is counted
// again, now turned into code page 932.
DatabaseWriter CountedWriter(SourceFile& source, DataKind kind) {
  for (;;) {
    try {
      return DatabaseWriter(source, kind);
    } catch (const ListTurnedUtf8&) {
      source.ReadAgainAsUtf8();
    }
  }
}

void RefuseRecordsUtf8CannotCarry(const PdbDatabase& db) {
  for (std::size_t k = 0; k < db.records.size(); ++k) {
    const PdbRecord& record = db.records[k];
    if (WhyNoLineCarries(record, k, db.kind)) continue;
    const std::string line = SourceLineFor(record, db.kind);
    if (Utf8CarriesBack(line)) continue;
    throw ConvertError(Msg::RecordNotCarriedByUtf8,
                       {.text = cp932::ToUtf8(line.substr(0, line.size() - 1)),
                        .values = {{"record", std::to_string(k)}, {"offset", std::to_string(record.offset)}}});
  }
}

}  // namespace

ConversionResult Convert(const ConversionRequest& request, const StatusCallback& status) {
  const StatusScope scope(status);
  const std::string dbName = PreparedDbName(request.databaseName);
  RefuseEmptyPaths(request);
  RefuseOutputThatIsInput(request.sourcePath, request.outputPath, request.dashIsStandardStream, Msg::OutputIsSource);

  SourceFile source(request.sourcePath, request.dashIsStandardStream, SourceFile::Passes::Several, request.encoding);
  DatabaseWriter writer = CountedWriter(source, request.kind);
  // Created only once the list has been read through, so that a list that
  // cannot be read leaves no trace.
  OutputFile out(request.outputPath, request.dashIsStandardStream);
  // Binary bytes on a screen help nobody, and can drive the terminal.
  if (out.WritesToTerminal()) throw ConvertError(Msg::OutputIsTerminal, {.path = request.outputPath});
  writer.WriteTo(out, dbName);
  out.Commit();
  return {{writer.records(), dbName, source.encoding()}, out.NamesOfReplacedFile()};
}

void ForEachRecord(const std::filesystem::path& sourcePath, DataKind kind,
                   const std::function<void(const Record&)>& visit, bool dashIsStandardInput, EncodingChoice encoding) {
  SourceFile source(sourcePath, dashIsStandardInput, SourceFile::Passes::One, encoding);
  ForEachRecord(source, kind, visit);
}

ListResult ConvertToList(const ListRequest& request) {
  const PdbDatabase db = ReadPdbFile(request.databasePath, true);
  ListResult outcome{ListOutcomeFor(db, request.policy)};
  if (!outcome.written) return outcome;
  RefuseOutputThatIsInput(request.databasePath, request.outputPath, true, Msg::OutputIsDatabase);
  if (request.encoding == WrittenEncoding::Utf8) RefuseRecordsUtf8CannotCarry(db);
  OutputFile out(request.outputPath, true);
  if (request.encoding == WrittenEncoding::Utf8) {
    Utf8Sink utf8(out);
    WriteSourceList(utf8, db);
  } else {
    WriteSourceList(out, db);
  }
  out.Commit();
  outcome.namesOfReplacedFile = out.NamesOfReplacedFile();
  return outcome;
}

PdbSummary DescribeDatabaseFile(const std::filesystem::path& path) { return ReadPdbFile(path, true); }

}  // namespace korvel
