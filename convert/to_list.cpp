#include "convert/to_list.h"

#include <chrono>
#include <optional>

#include "convert/error.h"

namespace korvel {

ListOutcome JudgeDatabase(const DatabaseReading& read, UncarriedPolicy policy, ByteSink* draft) {
  ListOutcome outcome;
  // Made at the first record, when the heading and the kind are known.
  std::optional<SourceLineWriter> lines;
  const auto startDraft = [&](const PdbSummary& database) {
    lines.emplace(*draft, database.kind);
    lines->WriteHeading(ListHeadingFor(database));
  };
  outcome.database = read([&](const PdbSummary& database, std::size_t first, std::span<const PdbRecord> records) {
    if (draft && !lines) startDraft(database);
    const DataKind kind = database.kind;
    // The records that a line carries, a run at a time, up to each that none does.
    for (;;) {
      const std::size_t carried = lines ? lines->WriteCarried(records) : CarriedFromTheStart(records, kind);
      if (carried == records.size()) break;
      outcome.uncarried.push_back(*WhyNoLineCarries(records[carried], first + carried, kind));
      // A list refused for it is not drafted any further.
      if (policy == UncarriedPolicy::Refuse) {
        draft = nullptr;
        lines.reset();
      }
      records = records.subspan(carried + 1);
      first += carried + 1;
    }
  });
  outcome.written = outcome.uncarried.empty() || policy == UncarriedPolicy::LeaveOut;
  if (draft && outcome.written) {
    if (!lines) startDraft(outcome.database);
    lines->Flush();
  }
  return outcome;
}

namespace {

// The second reading: each record that the first found carried becomes its
// line. With `recheck`, a record that no line carries now is refused as well.
void WriteLines(const DatabaseReading& read, const ListOutcome& judged, const std::filesystem::path& name, bool recheck,
                ByteSink& out) {
  const DataKind kind = judged.database.kind;
  SourceLineWriter lines(out, kind);
  lines.WriteHeading(ListHeadingFor(judged.database));
  std::size_t next = 0;  // the next uncarried record the first reading found
  const PdbSummary again = read([&](const PdbSummary&, std::size_t first, std::span<const PdbRecord> records) {
    // The records up to each that the first reading found uncarried, which is left out.
    for (;;) {
      const bool leftOut = next < judged.uncarried.size() && judged.uncarried[next].index < first + records.size();
      const std::size_t count = leftOut ? judged.uncarried[next].index - first : records.size();
      const std::span<const PdbRecord> carried = records.first(count);
      if (recheck && CarriedFromTheStart(carried, kind) != count) {
        throw ConvertError(messages::Msg::DatabaseChanged, {.path = name});
      }
      lines.Write(carried);
      if (!leftOut) break;
      ++next;
      records = records.subspan(count + 1);
      first += count + 1;
    }
  });
  if (!ReadTheSame(again, judged.database)) throw ConvertError(messages::Msg::DatabaseChanged, {.path = name});
  lines.Flush();
}

}  // namespace

void WriteListOf(const DatabaseReading& read, const ListOutcome& judged, const std::filesystem::path& name,
                 ByteSink& out) {
  WriteLines(read, judged, name, false, out);
}

void WriteListOfChangeable(const DatabaseReading& read, const ListOutcome& judged, const std::filesystem::path& name,
                           ByteSink& out) {
  WriteLines(read, judged, name, true, out);
}

ListOutcome DatabaseToList(std::string_view database, const std::filesystem::path& name, UncarriedPolicy policy,
                           ByteSink& out) {
  // Bytes in memory are read once, their records viewing them; only a file is
  // read twice, so as not to hold it.
  const PdbDatabase db = ReadPdb(database, name);
  ListOutcome outcome{db, UncarriedRecords(db)};
  outcome.written = outcome.uncarried.empty() || policy == UncarriedPolicy::LeaveOut;
  if (outcome.written) WriteSourceList(out, db);
  return outcome;
}

PdbSummary DescribeDatabase(std::string_view database, const std::filesystem::path& name) {
  DatabaseBytes source(database);
  return ReadPdb(source, database.size(), name, [](const PdbSummary&, std::size_t, std::span<const PdbRecord>) {});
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
