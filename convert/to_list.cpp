#include "convert/to_list.h"

#include <array>
#include <chrono>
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

// The first reading: what the database is, which records no line carries,
// and whether under the policy its list is to be written. With `draft`, it
// also writes the list there as it reads; the last of it reaches `draft` only
// when the list is to be written, and none past a record that makes Refuse
// refuse it.
Judged FirstReading(DatabaseReadings& database, const ReadBackOptions& options, ByteSink* draft,
                    const RecordVisitor* each) {
  Judged judged;
  ListOutcome& outcome = judged.outcome;
  const bool utf8 = options.encoding == WrittenEncoding::Utf8;
  // Made at the first record, when the heading and the kind are known.
  std::optional<SourceLineWriter> lines;
  const auto startDraft = [&](const PdbSummary& db) {
    lines.emplace(*draft, db.kind);
    lines->WriteHeading(ListHeadingFor(db));
  };
  outcome.database = database.Read([&](const PdbSummary& db, std::size_t first, std::span<const PdbRecord> records) {
    if (each) (*each)(db, first, records);
    for (std::size_t i = 0; utf8 && i < records.size() && !judged.utf8Refusal; ++i) {
      judged.utf8Refusal = WhyUtf8CannotCarry(records[i], first + i, db.kind);
    }
    if (draft && !lines) startDraft(db);
    // The records that a line carries, a run at a time, up to each that none does.
    for (;;) {
      const std::size_t carried = lines ? lines->WriteCarried(records) : CarriedFromTheStart(records, db.kind);
      if (carried == records.size()) break;
      outcome.uncarried.push_back(*WhyNoLineCarries(records[carried], first + carried, db.kind));
      // A list refused for it is not drafted any further.
      if (options.policy == UncarriedPolicy::Refuse) {
        draft = nullptr;
        lines.reset();
      }
      records = records.subspan(carried + 1);
      first += carried + 1;
    }
  });
  outcome.written = outcome.uncarried.empty() || options.policy == UncarriedPolicy::LeaveOut;
  if (draft && outcome.written) {
    if (!lines) startDraft(outcome.database);
    lines->Flush();
  }
  return judged;
}

// The second reading: each record that the first found carried becomes its
// line, after the heading. A record that the first found carried and that no
// line carries now is refused too, which the digest of the layout misses
// where a text or a date changed in place.
void SecondReading(DatabaseReadings& database, const ListOutcome& judged, ByteSink& out) {
  const DataKind kind = judged.database.kind;
  SourceLineWriter lines(out, kind);
  lines.WriteHeading(ListHeadingFor(judged.database));
  std::size_t next = 0;  // the next uncarried record the first reading found
  const PdbSummary again = database.Read([&](const PdbSummary&, std::size_t first, std::span<const PdbRecord> records) {
    // The records up to each that the first reading found uncarried, which is left out.
    for (;;) {
      const bool leftOut = next < judged.uncarried.size() && judged.uncarried[next].index < first + records.size();
      const std::size_t count = leftOut ? judged.uncarried[next].index - first : records.size();
      const std::span<const PdbRecord> carried = records.first(count);
      if (CarriedFromTheStart(carried, kind) != count) {
        throw ConvertError(Msg::DatabaseChanged, {.path = database.path()});
      }
      lines.Write(carried);
      if (!leftOut) break;
      ++next;
      records = records.subspan(count + 1);
      first += count + 1;
    }
  });
  if (!ReadTheSame(again, judged.database)) throw ConvertError(Msg::DatabaseChanged, {.path = database.path()});
  lines.Flush();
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
  const bool utf8 = options.encoding == WrittenEncoding::Utf8;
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
    SecondReading(database, outcome, asUtf8);
  } else {
    SecondReading(database, outcome, out);
  }
  return outcome;
}

ListOutcome DatabaseToList(std::string_view database, const std::filesystem::path& name, UncarriedPolicy policy,
                           StringSink& out, const RecordVisitor* each) {
  DatabaseInMemory bytes(database, name);
  ListInMemory list(out);
  ListOutcome outcome = ReadBack(bytes, {.policy = policy}, list, each);
  if (outcome.written) list.Keep();
  return outcome;
}

std::optional<PalmDate> PalmDateOf(std::uint32_t seconds) {
  if (seconds == 0) return std::nullopt;
  using namespace std::chrono;
  const sys_seconds when = sys_days{year{1904} / January / 1} + std::chrono::seconds{seconds};
  const sys_days day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss time{when - day};
  return PalmDate{static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(time.hours().count()),
                  static_cast<unsigned>(time.minutes().count()),
                  static_cast<unsigned>(time.seconds().count())};
}

}  // namespace korvel
