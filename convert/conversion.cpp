#include "convert/conversion.h"

#include <array>
#include <filesystem>
#include <optional>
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

// The refusal of a record whose line UTF-8 would not give back as the same
// bytes; nullopt for one it would, and for one that no line carries at all.
std::optional<ConvertError> WhyUtf8CannotCarry(const PdbRecord& record, std::size_t index, DataKind kind) {
  if (!LineCarries(record, kind)) return std::nullopt;
  std::array<char, kMaxSourceLineBytes> bytes;
  const std::string_view line(bytes.data(), SourceLineWriter::PutSourceLine(bytes.data(), record, kind));
  if (Utf8CarriesBack(line)) return std::nullopt;
  return ConvertError(Msg::RecordNotCarriedByUtf8,
                      {.text = cp932::ToUtf8(line.substr(0, line.size() - 1)),
                       .values = {{"record", std::to_string(index)}, {"offset", std::to_string(record.offset)}}});
}

// The list as the first reading writes it, into an unfinished file that only
// Commit() makes the output, so that the database is read once. Where that
// file cannot be made or written now, or the output would be written directly
// (a device, a pipe), the draft gives up without a word: the list is then
// written by a second reading once the database is judged, which meets the
// same fault in its turn, and a stream is never written before that.
class DraftList final : public ByteSink {
 public:
  DraftList(const std::filesystem::path& path, const std::filesystem::path& input, bool mayDraft)
      : path_(path), input_(input), givenUp_(!mayDraft) {}

  void Write(std::string_view bytes) override {
    if (givenUp_) return;
    try {
      if (!file_) Open();
      if (!givenUp_) file_->Write(bytes);
    } catch (const ConvertError&) {
      GiveUp();
    }
  }
  // Whether the whole list is in the draft: the first reading flushed it.
  bool Whole() const { return file_ && !givenUp_; }
  OutputFile& file() { return *file_; }

 private:
  void Open() {
    file_.emplace(path_, input_, true, OutputFile::Direct::LeftUnopened);
    if (!file_->ReplacesTarget()) GiveUp();
  }
  void GiveUp() {
    givenUp_ = true;
    file_.reset();
  }

  const std::filesystem::path& path_;
  const std::filesystem::path& input_;
  std::optional<OutputFile> file_;
  bool givenUp_;
};

}  // namespace

ConversionResult Convert(const ConversionRequest& request, const StatusCallback& status) {
  const StatusScope scope(status);
  const std::string dbName = PreparedDbName(request.databaseName);
  RefuseEmptyPaths(request);
  RefuseOutputThatIsInput(request.sourcePath, request.outputPath, request.dashIsStandardStream, Msg::OutputIsSource);

  SourceFile source(request.sourcePath, request.dashIsStandardStream, SourceFile::Passes::Several, request.encoding,
                    {request.kind, request.import});
  DatabaseWriter writer = CountedWriter(source, request.kind);
  // Created only once the list has been read through, so that a list that
  // cannot be read leaves no trace.
  OutputFile out(request.outputPath, request.sourcePath, request.dashIsStandardStream);
  // Binary bytes on a screen help nobody, and can drive the terminal.
  if (out.WritesToTerminal()) throw ConvertError(Msg::OutputIsTerminal, {.path = request.outputPath});
  writer.WriteTo(out, dbName);
  out.Commit();
  return {
      {writer.records(), dbName, source.encoding()}, out.NamesOfReplacedFile(), source.format(), source.importCounts()};
}

ImportCounts ForEachRecord(const std::filesystem::path& sourcePath, DataKind kind,
                           const std::function<void(const Record&)>& visit, bool dashIsStandardInput,
                           EncodingChoice encoding, const ImportOptions& import) {
  SourceFile source(sourcePath, dashIsStandardInput, SourceFile::Passes::One, encoding, {kind, import});
  ForEachRecord(source, kind, visit);
  return source.importCounts();
}

ListResult ConvertToList(const ListRequest& request) {
  DatabaseFile database(request.databasePath, true);
  const auto read = [&](const RecordVisitor& visit) { return database.Read(visit); };
  // With UTF-8, the first reading also finds the first record that UTF-8
  // would not give back; it is refused once the output is known not to be the
  // database.
  std::optional<ConvertError> utf8Refusal;
  const auto readForUtf8 = [&](const RecordVisitor& visit) {
    return read([&](const PdbSummary& db, std::size_t first, std::span<const PdbRecord> records) {
      visit(db, first, records);
      for (std::size_t i = 0; i < records.size() && !utf8Refusal; ++i) {
        utf8Refusal = WhyUtf8CannotCarry(records[i], first + i, db.kind);
      }
    });
  };
  const bool utf8 = request.encoding == WrittenEncoding::Utf8;
  DraftList draft(request.outputPath, request.databasePath,
                  request.outputPath != "-" && !OutputIsInput(request.databasePath, request.outputPath, true));
  Utf8Sink draftAsUtf8(draft);
  ByteSink* const drafted = utf8 ? static_cast<ByteSink*>(&draftAsUtf8) : &draft;
  ListResult outcome{utf8 ? JudgeDatabase(readForUtf8, request.policy, drafted)
                          : JudgeDatabase(read, request.policy, drafted)};
  if (!outcome.written) return outcome;
  RefuseOutputThatIsInput(request.databasePath, request.outputPath, true, Msg::OutputIsDatabase);
  if (utf8Refusal) throw *utf8Refusal;
  if (draft.Whole()) {
    database.RefuseIfChangedSince(outcome.database);
    draft.file().Commit();
    outcome.namesOfReplacedFile = draft.file().NamesOfReplacedFile();
    return outcome;
  }
  const auto writeList = [&](ByteSink& sink) {
    if (utf8) {
      Utf8Sink asUtf8(sink);
      WriteListOfChangeable(read, outcome, request.databasePath, asUtf8);
    } else {
      WriteListOfChangeable(read, outcome, request.databasePath, sink);
    }
  };
  if (request.outputPath == "-" && request.standardOutput != nullptr) {
    writeList(*request.standardOutput);
    return outcome;
  }
  OutputFile out(request.outputPath, request.databasePath, true);
  writeList(out);
  out.Commit();
  outcome.namesOfReplacedFile = out.NamesOfReplacedFile();
  return outcome;
}

PdbSummary DescribeDatabaseFile(const std::filesystem::path& path) {
  DatabaseFile database(path, true);
  return database.Read([](const PdbSummary&, std::size_t, std::span<const PdbRecord>) {});
}

}  // namespace korvel
