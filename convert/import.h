#pragma once

// Contacts into a source list: a vCard or CSV file becomes the list lines that give its dates, in code page 932 by
// the one Unicode contract, so that the three passes read it as any list.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "convert/encoding.h"
#include "convert/format/data_kind.h"
#include "convert/format/date_check.h"
#include "convert/format/dates.h"

namespace korvel {

enum class SourceFormat { List, Vcard, Icalendar, Csv };
enum class FormatChoice { Auto, List, Vcard, Icalendar, Csv };

// What a space, tab or "#" inside a name becomes: each would end the text on
// the handheld. Keep leaves them, and the text ends there.
enum class SpaceChoice { Ideographic, Underscore, Keep };

struct ImportOptions {
  FormatChoice from = FormatChoice::Auto;
  SpaceChoice space = SpaceChoice::Ideographic;
  DateOrder dateOrder = DateOrder::Unknown;
  // What the names are where the source does not say: a CSV file's (Auto
  // looks at them), a vCard name without CHARSET, a calendar's summaries
  // (Auto: UTF-8). No source of these is read as UTF-16.
  EncodingChoice encoding = EncodingChoice::Auto;
  // Where set, told of each record whose date the handheld would show wrong,
  // with its line in the source (a list's too); nothing written changes.
  DateWarningCallback onDateWarning{};
};

// What an import took and passed over, by reason.
struct ImportCounts {
  std::uint64_t taken = 0;
  std::uint64_t withoutDate = 0;  // no date of the kind asked for
  std::uint64_t withoutName = 0;  // a date, but no name to show it by
  std::uint64_t notYearly = 0;    // an event that does not repeat every year
};

// Whether the name of `path` ends in .csv, in any case.
bool NamedAsCsv(const std::filesystem::path& path);

// What the source whose first block is `head` is: a vCard or iCalendar file
// by its first line, after a mark; a file that holds a line of a list's shape
// a list; a CSV file by a first line that names a date column, or by its name
// (.csv); anything else a list. `choice` overrides.
SourceFormat DetectSourceFormat(std::string_view head, const std::filesystem::path& path, FormatChoice choice);

// Turns a source of `format` (not List), given block by block, into list lines
// for `kind`. A card or event that cannot be carried is refused with its line
// as ConvertError; so is a source told that it is UTF-16.
class Importer {
 public:
  Importer(SourceFormat format, DataKind kind, const ImportOptions& options, std::filesystem::path path);
  ~Importer();
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;

  // Appends to `out` the lines of the entries that `raw` completes; with
  // `atEnd`, nothing follows.
  void Import(std::string_view raw, bool atEnd, std::string& out);
  const ImportCounts& counts() const;

  class Reader;

 private:
  std::unique_ptr<Reader> reader_;
};

// The list of a whole source in memory, as the web page converts one.
std::string ImportedList(std::string_view source, SourceFormat format, DataKind kind, const ImportOptions& options,
                         ImportCounts* counts = nullptr);

}  // namespace korvel
