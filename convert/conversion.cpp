#include "convert/conversion.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "convert/error.h"
#include "convert/files/database_file.h"
#include "convert/files/output_file.h"
#include "convert/files/same_file.h"
#include "convert/files/source_file.h"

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
DatabaseWriter CountedWriter(SourceFile& file, ListSource& source, DataKind kind) {
  for (;;) {
    try {
      return DatabaseWriter(source, kind);
    } catch (const ListTurnedUtf8&) {
      file.ReadAgainAsUtf8();
    }
  }
}

// The source as the passes read it: a list's dates checked in its first
// reading where they are to be told; an import tells of its own, by the lines
// of the file it reads.
ListSource& Checked(SourceFile& source, std::optional<DateCheckedSource>& checked, const ImportOptions& import) {
  if (!import.onDateWarning || source.format() != SourceFormat::List) return source;
  return checked.emplace(source, import.onDateWarning);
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
  bool MayDraft() const { return !givenUp_; }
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

// The list file of a read-back: its draft, or the output that a second
// reading writes (standard output, or the front end's sink for it), made only
// then; refused where it is the database.
class ListFile final : public ListOutput {
 public:
  explicit ListFile(const ListRequest& request)
      : request_(request),
        isDatabase_(OutputIsInput(request.databasePath, request.outputPath, true)),
        draft_(request.outputPath, request.databasePath, request.outputPath != "-" && !isDatabase_) {}

  ByteSink* Draft() override { return draft_.MayDraft() ? &draft_ : nullptr; }
  bool DraftIsWhole() const override { return draft_.Whole(); }
  void Confirm() override {
    if (isDatabase_) throw ConvertError(Msg::OutputIsDatabase, {.path = request_.outputPath});
  }
  ByteSink& Open() override {
    if (request_.outputPath == "-" && request_.standardOutput != nullptr) return *request_.standardOutput;
    return out_.emplace(request_.outputPath, request_.databasePath, true);
  }

  // Makes the list the output; returns how many names the file it replaced had.
  std::uint64_t Commit() {
    OutputFile* const written = draft_.Whole() ? &draft_.file() : out_ ? &*out_ : nullptr;
    if (written == nullptr) return 1;
    written->Commit();
    return written->NamesOfReplacedFile();
  }

 private:
  const ListRequest& request_;
  bool isDatabase_;
  DraftList draft_;
  std::optional<OutputFile> out_;
};

}  // namespace

ConversionResult Convert(const ConversionRequest& request, const StatusCallback& status) {
  const StatusScope scope(status);
  const std::string dbName = PreparedDbName(request.databaseName);
  RefuseEmptyPaths(request);
  RefuseOutputThatIsInput(request.sourcePath, request.outputPath, request.dashIsStandardStream, Msg::OutputIsSource);

  SourceFile source(request.sourcePath, request.dashIsStandardStream, SourceFile::Passes::Several, request.encoding,
                    {request.kind, request.import});
  std::optional<DateCheckedSource> checked;
  DatabaseWriter writer = CountedWriter(source, Checked(source, checked, request.import), request.kind);
  // Created only once the list has been read through, so that a list that
  // cannot be read leaves no trace.
  OutputFile out(request.outputPath, request.sourcePath, request.dashIsStandardStream);
  // Binary bytes on a screen help nobody, and can drive the terminal.
  if (out.WritesToTerminal()) throw ConvertError(Msg::OutputIsTerminal, {.path = request.outputPath});
  writer.WriteTo(out, dbName);
  out.Commit();
  return {{writer.records(), dbName, source.encoding(), writer.lineEnds().FirstCarriageReturnLine()},
          out.NamesOfReplacedFile(),
          source.format(),
          source.importCounts()};
}

RecordsRead ForEachRecord(const std::filesystem::path& sourcePath, DataKind kind,
                          const std::function<void(const Record&)>& visit, bool dashIsStandardInput,
                          EncodingChoice encoding, const ImportOptions& import) {
  SourceFile source(sourcePath, dashIsStandardInput, SourceFile::Passes::One, encoding, {kind, import});
  std::optional<DateCheckedSource> checked;
  std::optional<std::string> carriageReturnLine = ForEachRecord(Checked(source, checked, import), kind, visit);
  return {source.importCounts(), std::move(carriageReturnLine)};
}

ListResult ConvertToList(const ListRequest& request) {
  DatabaseFile database(request.databasePath, true);
  ListFile list(request);
  ListResult result{
      ReadBack(database, {.policy = request.policy, .encoding = request.encoding, .format = request.format}, list)};
  if (result.written) result.namesOfReplacedFile = list.Commit();
  return result;
}

PdbSummary DescribeDatabaseFile(const std::filesystem::path& path) {
  DatabaseFile database(path, true);
  return database.Read([](const PdbSummary&, std::size_t, std::span<const PdbRecord>) {});
}

}  // namespace korvel
