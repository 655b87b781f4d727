// What the page asks of the conversion, in bytes: no file of emscripten's is
// involved. Every answer is an object; a refusal is {message} in the user's
// language, so that no exception crosses into JavaScript.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/cp932.h"
#include "convert/encoding.h"
#include "convert/error.h"
#include "convert/file_names.h"
#include "convert/format/byte_sink.h"
#include "convert/format/date_check.h"
#include "convert/format/list_source.h"
#include "convert/format/palm_db.h"
#include "convert/format/pdb_reader.h"
#include "convert/import.h"
#include "convert/messages/listing.h"
#include "convert/messages/messages.h"
#include "convert/text.h"
#include "convert/to_database.h"
#include "convert/to_list.h"

namespace korvel::web {
namespace {

using emscripten::val;
using messages::Language;
using messages::Msg;

Language PageLanguage() { return messages::UserLanguage(); }

DataKind KindOf(int kind) { return kind == 1 ? DataKind::Anniversary : DataKind::Birthday; }

// A copy in JavaScript's memory, which outlives the module's buffer.
val Bytes(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes.size(), data));
}

// The bytes of a Uint8Array, copied in one step: embind's own std::string
// takes a byte at a time, which a list of tens of MB would feel.
std::string BytesOf(const val& array) {
  std::string bytes(array["length"].as<std::size_t>(), '\0');
  auto* data = reinterpret_cast<unsigned char*>(bytes.data());
  val(emscripten::typed_memory_view(bytes.size(), data)).call<void>("set", array);
  return bytes;
}

val Refusal(const std::string& message) {
  val answer = val::object();
  answer.set("message", message);
  return answer;
}

// Runs `work`; a failure becomes the refusal the programs would say.
template <class Work>
val Answer(Work work) {
  try {
    return work();
  } catch (const ConvertError& error) {
    return Refusal(error.Describe(PageLanguage()));
  } catch (const std::bad_alloc&) {
    // What failed had taken the memory; it is free again to say so.
    return Refusal(messages::Text(PageLanguage(), Msg::NotEnoughMemory));
  } catch (const std::exception& error) {
    return Refusal(error.what());
  }
}

// Records one a line, as the programs print them, and how many.
class Listing {
 public:
  void Add(const Record& record) {
    if (records_ > 0) text_ += '\n';
    text_ += messages::ListLine(record);
    ++records_;
  }
  std::size_t records() const { return records_; }
  void PutInto(val& answer) const {
    answer.set("listing", text_);
    answer.set("records", static_cast<double>(records_));
    answer.set("count", messages::CountedText(PageLanguage(), Msg::PageRecordCount, records_));
  }

 private:
  std::string text_;
  std::size_t records_ = 0;
};

val Lines(const std::vector<std::string>& lines) {
  val array = val::array();
  for (const std::string& line : lines) array.call<void>("push", line);
  return array;
}

std::string LanguageTag() { return PageLanguage() == Language::Japanese ? "ja" : "en"; }

// The page's own sentences, and the window's texts (in English words on an
// English page), by the names its script uses.
constexpr std::pair<const char*, Msg> kPageTexts[] = {
    {"intro", Msg::PageIntro},
    {"convert", Msg::PageConvert},
    {"dropHint", Msg::PageDropHint},
    {"chosenNone", Msg::PageNoListChosen},
    {"noDatabaseChosen", Msg::PageNoDatabaseChosen},
    {"preview", Msg::PagePreview},
    {"readBack", Msg::PageReadBack},
    {"chooseDatabase", Msg::PageChooseDatabase},
    {"info", Msg::PageInfo},
    {"records", Msg::PageRecords},
    {"downloadList", Msg::PageDownloadList},
    {"downloadListUtf8", Msg::PageDownloadListUtf8},
    {"downloadCalendar", Msg::PageDownloadCalendar},
    {"downloadVcard", Msg::PageDownloadVcard},
    {"downloadCsv", Msg::PageDownloadCsv},
    {"offline", Msg::PageNothingLeaves},
    {"keepPage", Msg::PageKeepPage},
    {"sourceLabel", Msg::PageSourceLabel},
    {"chooseButton", Msg::PageChooseButton},
    {"kindLegend", Msg::PageKindLegend},
    {"kindBirthdays", Msg::PageKindBirthdays},
    {"kindAnniversaries", Msg::PageKindAnniversaries},
    {"kindOther", Msg::PageKindOther},
    {"databaseNameLabel", Msg::PageDatabaseNameLabel},
    {"outputNameLabel", Msg::PageOutputNameLabel},
    {"convertButton", Msg::PageConvertButton},
    {"idleCaption", Msg::IdleCaption},
};

val Texts() {
  const Language language = PageLanguage();
  val texts = val::object();
  for (const auto& [name, id] : kPageTexts) texts.set(name, messages::Text(language, id));
  return texts;
}

// Files dropped beyond the one list and one database that the page takes.
std::string NotTaken(const std::string& names) {
  return messages::Text(PageLanguage(), Msg::PageDropIgnored, {{"names", names}});
}

// The window's rule for the names a chosen list suggests.
val DefaultNames(const std::string& fileName) {
  val names = val::object();
  names.set("databaseName", DefaultDbName(fileName));
  names.set("outputName", DefaultOutputName(fileName));
  return names;
}

// How many bytes of code page 932 a database name takes, for the field's limit
// as the user types, and what of it is stored: {bytes, stored}, with a note
// when that is less than the whole; {message} for a name that code page 932
// cannot hold.
val NameBytes(const std::string& name) {
  return Answer([&] {
    const std::string bytes = cp932::FromUtf8(name);
    const std::string stored = cp932::ToUtf8(ShortenDbName(bytes));
    val answer = val::object();
    answer.set("bytes", static_cast<double>(bytes.size()));
    answer.set("stored", stored);
    if (bytes.size() > kMaxDbNameBytes)
      answer.set("note", messages::Text(PageLanguage(), Msg::PageNameCut, {{"name", stored}}));
    return answer;
  });
}

// A source as tbl2pdb reads it by default: a vCard or iCalendar file, known
// by its first line, becomes its list, and `warn` hears of the dates in it
// that the handheld would show wrong; a list is turned into code page 932 as
// tbl2pdb turns it (its --encoding auto).
struct SourceAsList {
  std::string list;
  Detection detection{};
  bool imported = false;
};

SourceAsList ListOf(std::string raw, const std::string& listName, DataKind kind, const DateWarningCallback& warn) {
  const SourceFormat format = DetectSourceFormat(raw, listName, FormatChoice::Auto);
  if (format == SourceFormat::List) {
    const Detection detection = DetectEncoding(raw, true);
    return {ListInCodePage932(std::move(raw), detection, listName), detection};
  }
  ImportOptions options;
  options.onDateWarning = warn;
  Importer importer(format, kind, options, listName);
  SourceAsList source{.imported = true};
  importer.Import(raw, true, source.list);
  return source;
}

// What a conversion of the previewed list would meet, said before it is pressed.
std::vector<std::string> Warnings(const Detection& detection, std::size_t records, const std::string& listName,
                                  const std::optional<std::string>& carriageReturnLine) {
  const Language language = PageLanguage();
  std::vector<std::string> warnings;
  if (carriageReturnLine) warnings.push_back(messages::CarriageReturnWarning(language, listName, *carriageReturnLine));
  if (detection.beginsAsDatabase) warnings.push_back(messages::Text(language, Msg::PageListLooksLikeDatabase));
  if (records == 0) warnings.push_back(messages::Text(language, Msg::PageNoRecordLines));
  if (records > kMaxRecords) {
    warnings.push_back(
        messages::Text(language, Msg::TooManyRecords, {{"path", listName}, {"limit", std::to_string(kMaxRecords)}}));
  }
  return warnings;
}

// The records the list gives, as tbl2pdb --list shows them, and warnings.
val PreviewList(const val& listBytes, const std::string& listName, int kind) {
  return Answer([&] {
    std::vector<std::string> dates;
    const DateWarningCallback warn = [&](const DateWarning& warning) {
      dates.push_back(messages::DateWarningText(PageLanguage(), listName, warning));
    };
    const SourceAsList read = ListOf(BytesOf(listBytes), listName, KindOf(kind), warn);
    Listing listing;
    ListBytes list(read.list, listName);
    // An import told of its dates by the lines of its own file.
    DateCheckedSource checked(list, read.imported ? DateWarningCallback() : warn);
    const std::optional<std::string> carriageReturnLine =
        ForEachRecord(checked, KindOf(kind), [&](const Record& record) { listing.Add(record); });
    val answer = val::object();
    listing.PutInto(answer);
    std::vector<std::string> warnings = Warnings(read.detection, listing.records(), listName, carriageReturnLine);
    warnings.insert(warnings.end(), dates.begin(), dates.end());
    answer.set("warnings", Lines(warnings));
    return answer;
  });
}

// The database of the list, as tbl2pdb writes it.
val ConvertList(const val& listBytes, const std::string& listName, int kind, const std::string& name,
                const std::string& outputName) {
  return Answer([&] {
    const std::string list = ListOf(BytesOf(listBytes), listName, KindOf(kind), {}).list;
    // The name is refused before the output's name, as tbl2pdb refuses them.
    const std::string databaseName = PreparedDbName(cp932::FromUtf8(name));
    if (outputName.empty()) throw ConvertError(Msg::OutputPathEmpty);
    StringSink database;
    const ConversionSummary written = ListToDatabase(list, databaseName, KindOf(kind), database, listName);
    val answer = val::object();
    answer.set("bytes", Bytes(database.bytes()));
    answer.set("said", messages::CountedText(PageLanguage(), Msg::WroteDatabase, written.records,
                                             {{"path", outputName}, {"name", cp932::ToUtf8(written.databaseName)}}));
    return answer;
  });
}

// A database read strictly, as pdb2tbl reads it: its --info, its records, and
// the list that gives it again; or why no list is written, as pdb2tbl says it.
// All from one reading.
val ReadDatabase(const val& databaseBytes, const std::string& fileName) {
  return Answer([&] {
    const std::string bytes = BytesOf(databaseBytes);
    const Language language = PageLanguage();
    Listing listing;
    const auto addToListing = [&](const PdbSummary&, std::size_t, std::span<const PdbRecord> records) {
      for (const PdbRecord& record : records) listing.Add(record);
    };
    const RecordVisitor shown = addToListing;
    StringSink list;
    const ListOutcome outcome = DatabaseToList(bytes, fileName, UncarriedPolicy::Refuse, list, &shown);
    val answer = val::object();
    answer.set("info", messages::InfoText(language, outcome.database));
    listing.PutInto(answer);
    answer.set("listName", DefaultDbName(fileName) + ".tbl");
    if (outcome.written) {
      answer.set("list", Bytes(list.bytes()));
      // As pdb2tbl --encoding utf-8 gives it, where UTF-8 gives back the same bytes.
      if (const auto utf8 = cp932::Utf8GivingBack(list.bytes())) answer.set("listUtf8", Bytes(*utf8));
    } else {
      std::vector<std::string> problems;
      for (const UncarriedRecord& record : outcome.uncarried) {
        problems.push_back(messages::UncarriedText(language, Msg::RecordFitsNoLine, record));
      }
      problems.push_back(
          messages::NothingWrittenText(language, outcome.uncarried.size(), outcome.database.header.recordCount));
      answer.set("problems", Lines(problems));
    }
    return answer;
  });
}

// The records of a database as pdb2tbl --to writes them (0: iCalendar, 1:
// vCard, 2: CSV), read when asked; or why nothing is written, as pdb2tbl says it.
val ExportDatabase(const val& databaseBytes, const std::string& fileName, int format) {
  return Answer([&] {
    constexpr std::pair<ExportFormat, const char*> kFormats[] = {
        {ExportFormat::ICalendar, ".ics"}, {ExportFormat::VCard, ".vcf"}, {ExportFormat::Csv, ".csv"}};
    const auto& [exportFormat, extension] = kFormats[format == 1 || format == 2 ? format : 0];
    const Language language = PageLanguage();
    StringSink out;
    const ListOutcome outcome = DatabaseToList(BytesOf(databaseBytes), fileName, {.format = exportFormat}, out);
    val answer = val::object();
    if (outcome.written) {
      answer.set("bytes", Bytes(out.bytes()));
      answer.set("name", DefaultDbName(fileName) + extension);
      return answer;
    }
    std::vector<std::string> problems;
    for (const UncarriedRecord& record : outcome.uncarried) {
      problems.push_back(messages::UncarriedText(language, Msg::RecordMakesNoEntry, record));
    }
    problems.push_back(
        messages::NothingWrittenText(language, outcome.uncarried.size(), outcome.database.header.recordCount, true));
    answer.set("problems", Lines(problems));
    return answer;
  });
}

}  // namespace
}  // namespace korvel::web

EMSCRIPTEN_BINDINGS(korvel) {
  using namespace korvel::web;
  emscripten::function("language", &LanguageTag);
  emscripten::function("texts", &Texts);
  emscripten::function("defaultNames", &DefaultNames);
  emscripten::function("nameBytes", &NameBytes);
  emscripten::function("notTaken", &NotTaken);
  emscripten::function("previewList", &PreviewList);
  emscripten::function("convertList", &ConvertList);
  emscripten::function("readDatabase", &ReadDatabase);
  emscripten::function("exportDatabase", &ExportDatabase);
}
