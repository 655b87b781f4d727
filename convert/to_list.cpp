#include "convert/to_list.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "convert/cp932.h"
#include "convert/error.h"

namespace korvel {

namespace {

using messages::Msg;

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

// What the first reading found beside the outcome.
struct Judged {
  ListOutcome outcome;
  std::optional<ConvertError> utf8Refusal;  // the first record that UTF-8 would not give back
};

// The records as the format writes them: a list's lines after its heading, or
// the entries of a calendar or an address book.
class RecordsWriter {
 public:
  RecordsWriter(ByteSink& out, const PdbSummary& db, ExportFormat format) {
    if (format == ExportFormat::List) {
      lines_.emplace(out, db.kind);
      lines_->WriteHeading(ListHeadingFor(db));
    } else {
      entries_.emplace(out, format, db);
    }
  }
  // The records from the first up to one that the format does not carry; how many.
  std::size_t WriteCarried(std::span<const PdbRecord> records, std::size_t first) {
    return lines_ ? lines_->WriteCarried(records) : entries_->WriteCarried(records, first);
  }
  // Records that the format carries each.
  void Write(std::span<const PdbRecord> records, std::size_t first) {
    if (lines_) {
      lines_->Write(records);
    } else {
      entries_->WriteCarried(records, first);
    }
  }
  void Finish() {
    if (lines_) {
      lines_->Flush();
    } else {
      entries_->Finish();
    }
  }

 private:
  std::optional<SourceLineWriter> lines_;
  std::optional<ExportWriter> entries_;
};

// How many of `records`, from the first, the format carries each.
std::size_t Carried(ExportFormat format, std::span<const PdbRecord> records, DataKind kind) {
  return format == ExportFormat::List ? CarriedFromTheStart(records, kind) : EntriesFromTheStart(records);
}

std::optional<UncarriedRecord> WhyNotCarried(ExportFormat format, const PdbRecord& record, std::size_t index,
                                             DataKind kind) {
  return format == ExportFormat::List ? WhyNoLineCarries(record, index, kind) : WhyNoEntryCarries(record, index);
}

// The first reading: what the database is, which records the format does not
// carry, and whether under the policy its output is to be written. With
// `draft`, it also writes the output there as it reads; the last of it
// reaches `draft` only when the output is to be written, and none past a
// record that makes Refuse refuse it.
Judged FirstReading(DatabaseReadings& database, const ReadBackOptions& options, ByteSink* draft,
                    const RecordVisitor* each) {
  Judged judged;
  ListOutcome& outcome = judged.outcome;
  const bool utf8 = options.format == ExportFormat::List && options.encoding == WrittenEncoding::Utf8;
  // Made at the first record, when the heading and the kind are known.
  std::optional<RecordsWriter> writer;
  const auto startDraft = [&](const PdbSummary& db) { writer.emplace(*draft, db, options.format); };
  outcome.database = database.Read([&](const PdbSummary& db, std::size_t first, std::span<const PdbRecord> records) {
    if (each) (*each)(db, first, records);
    for (std::size_t i = 0; utf8 && i < records.size() && !judged.utf8Refusal; ++i) {
      judged.utf8Refusal = WhyUtf8CannotCarry(records[i], first + i, db.kind);
    }
    if (draft && !writer) startDraft(db);
    // The records that the format carries, a run at a time, up to each that it does not.
    for (;;) {
      const std::size_t carried =
          writer ? writer->WriteCarried(records, first) : Carried(options.format, records, db.kind);
      if (carried == records.size()) break;
      outcome.uncarried.push_back(*WhyNotCarried(options.format, records[carried], first + carried, db.kind));
      // An output refused for it is not drafted any further.
      if (options.policy == UncarriedPolicy::Refuse) {
        draft = nullptr;
        writer.reset();
      }
      records = records.subspan(carried + 1);
      first += carried + 1;
    }
  });
  outcome.written = outcome.uncarried.empty() || options.policy == UncarriedPolicy::LeaveOut;
  if (draft && outcome.written) {
    if (!writer) startDraft(outcome.database);
    writer->Finish();
  }
  return judged;
}

// The second reading: each record that the first found carried is written,
// after the heading. A record that the first found carried and that the
// format does not carry now is refused too, which the digest of the layout
// misses where a text or a date changed in place.
void SecondReading(DatabaseReadings& database, const ListOutcome& judged, ExportFormat format, ByteSink& out) {
  const DataKind kind = judged.database.kind;
  RecordsWriter writer(out, judged.database, format);
  std::size_t next = 0;  // the next uncarried record the first reading found
  const PdbSummary again = database.Read([&](const PdbSummary&, std::size_t first, std::span<const PdbRecord> records) {
    // The records up to each that the first reading found uncarried, which is left out.
    for (;;) {
      const bool leftOut = next < judged.uncarried.size() && judged.uncarried[next].index < first + records.size();
      const std::size_t count = leftOut ? judged.uncarried[next].index - first : records.size();
      const std::span<const PdbRecord> carried = records.first(count);
      if (Carried(format, carried, kind) != count) {
        throw ConvertError(Msg::DatabaseChanged, {.path = database.path()});
      }
      writer.Write(carried, first);
      if (!leftOut) break;
      ++next;
      records = records.subspan(count + 1);
      first += count + 1;
    }
  });
  if (!ReadTheSame(again, judged.database)) throw ConvertError(Msg::DatabaseChanged, {.path = database.path()});
  writer.Finish();
}

// A whole database in memory, which reads the same every time.
class DatabaseInMemory final : public DatabaseReadings {
 public:
  DatabaseInMemory(std::string_view bytes, const std::filesystem::path& path) : bytes_(bytes), path_(path) {}
  const std::filesystem::path& path() const override { return path_; }
  PdbSummary Read(const RecordVisitor& visit) override {
    DatabaseBytes source(bytes_);
    return NamingTheFile(path_, [&] { return ReadPdb(source, bytes_.size(), visit); });
  }

 private:
  std::string_view bytes_;
  const std::filesystem::path& path_;
};

// The list drafted straight into `out`: bytes in memory cannot change, so
// the draft is always whole. What a list that is not written drafted is taken
// back, also when the database is damaged.
class ListInMemory final : public ListOutput {
 public:
  explicit ListInMemory(StringSink& out) : out_(out), before_(out.bytes().size()) {}
  ~ListInMemory() {
    if (!kept_) out_.TakeBackTo(before_);
  }
  ListInMemory(const ListInMemory&) = delete;
  ListInMemory& operator=(const ListInMemory&) = delete;

  ByteSink* Draft() override { return &out_; }
  bool DraftIsWhole() const override { return true; }
  ByteSink& Open() override { return out_; }
  void Keep() { kept_ = true; }

 private:
  StringSink& out_;
  std::size_t before_;
  bool kept_ = false;
};

}  // namespace

ListOutcome ReadBack(DatabaseReadings& database, const ReadBackOptions& options, ListOutput& output,
                     const RecordVisitor* each) {
  const bool utf8 = options.format == ExportFormat::List && options.encoding == WrittenEncoding::Utf8;
  ByteSink* draft = output.Draft();
  std::optional<Utf8Sink> draftAsUtf8;
  if (draft && utf8) draft = &draftAsUtf8.emplace(*draft);
  Judged judged = FirstReading(database, options, draft, each);
  ListOutcome outcome = std::move(judged.outcome);
  if (!outcome.written) return outcome;
  output.Confirm();
  if (judged.utf8Refusal) throw *judged.utf8Refusal;
  if (draft && output.DraftIsWhole()) {
    database.RefuseIfChangedSince(outcome.database);
    return outcome;
  }
  ByteSink& out = output.Open();
  if (utf8) {
    Utf8Sink asUtf8(out);
    SecondReading(database, outcome, options.format, asUtf8);
  } else {
    SecondReading(database, outcome, options.format, out);
  }
  return outcome;
}

ListOutcome DatabaseToList(std::string_view database, const std::filesystem::path& name, const ReadBackOptions& options,
                           StringSink& out, const RecordVisitor* each) {
  DatabaseInMemory bytes(database, name);
  ListInMemory list(out);
  ListOutcome outcome = ReadBack(bytes, options, list, each);
  if (outcome.written) list.Keep();
  return outcome;
}

}  // namespace korvel
