// What the page asks of the conversion, in bytes: no file of emscripten's is
// involved. Every answer is an object; a refusal is {message} in the user's
// language, so that no exception crosses into JavaScript.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/listing.h"
#include "convert/cp932.h"
#include "convert/encoding.h"
#include "convert/error.h"
#include "convert/file_names.h"
#include "convert/format/byte_sink.h"
#include "convert/format/list_source.h"
#include "convert/format/palm_db.h"
#include "convert/format/pdb_reader.h"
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
  } catch (const std::exception& error) {
    return Refusal(error.what());
  }
}

// Records one a line, as the programs print them, and how many.
class Listing {
 public:
  void Add(const Record& record) {
    if (records_ > 0) text_ += '\n';
    text_ += cli::ListLine(record);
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

// A list as the line rules read it: code page 932 as it stands; UTF-8 and
// UTF-16 turned into it as tbl2pdb turns them (its --encoding auto).
std::string InCodePage932(std::string list, const std::string& listName, const Detection& detection) {
  if (detection.encoding == ListEncoding::Cp932) return list;
  ListTranscoder transcoder(detection, listName);
  std::string turned(list.size() + ListTranscoder::kMaxHeldBytes, '\0');
  turned.resize(transcoder.Transcode(list, true, turned.data()));
  return turned;
}

std::string InCodePage932(std::string list, const std::string& listName) {
  const Detection detection = DetectEncoding(list, true);
  return InCodePage932(std::move(list), listName, detection);
}

// What a conversion of the previewed list would meet, said before it is pressed.
std::vector<std::string> Warnings(const Detection& detection, std::size_t records, const std::string& listName) {
  const Language language = PageLanguage();
  std::vector<std::string> warnings;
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
    std::string raw = BytesOf(listBytes);
    const Detection detection = DetectEncoding(raw, true);
    const std::string list = InCodePage932(std::move(raw), listName, detection);
    Listing listing;
    ListBytes source(list, listName);
    ForEachRecord(source, KindOf(kind), [&](const Record& record) { listing.Add(record); });
    val answer = val::object();
    listing.PutInto(answer);
    answer.set("warnings", Lines(Warnings(detection, listing.records(), listName)));
    return answer;
  });
}

// The database of the list, as tbl2pdb writes it.
val ConvertList(const val& listBytes, const std::string& listName, int kind, const std::string& name,
                const std::string& outputName) {
  return Answer([&] {
    const std::string list = InCodePage932(BytesOf(listBytes), listName);
    const std::string databaseName = PreparedDbName(cp932::FromUtf8(name));
    if (outputName.empty()) throw ConvertError(Msg::OutputPathEmpty);
    ListBytes source(list, listName);
    DatabaseWriter writer(source, KindOf(kind));
    StringSink database;
    writer.WriteTo(database, databaseName);
    val answer = val::object();
    answer.set("bytes", Bytes(database.bytes()));
    answer.set("said", messages::CountedText(PageLanguage(), Msg::WroteDatabase, writer.records(),
                                             {{"path", outputName}, {"name", cp932::ToUtf8(databaseName)}}));
    return answer;
  });
}

// A database read strictly, as pdb2tbl reads it: its --info, its records, and
// the list that gives it again; or why no list is written, as pdb2tbl says it.
val ReadDatabase(const val& databaseBytes, const std::string& fileName) {
  return Answer([&] {
    const std::string bytes = BytesOf(databaseBytes);
    const Language language = PageLanguage();
    const PdbDatabase db = ReadPdb(bytes, fileName);
    Listing listing;
    for (const PdbRecord& record : db.records) listing.Add({record.year, record.month, record.day, record.text});
    val answer = val::object();
    answer.set("info", cli::InfoText(language, db));
    listing.PutInto(answer);
    answer.set("listName", DefaultDbName(fileName) + ".tbl");
    StringSink list;
    const ListOutcome outcome = DatabaseToList(bytes, fileName, UncarriedPolicy::Refuse, list);
    if (outcome.written) {
      answer.set("list", Bytes(list.bytes()));
      // As pdb2tbl --encoding utf-8 gives it, where UTF-8 gives back the same bytes.
      if (Utf8CarriesBack(list.bytes())) answer.set("listUtf8", Bytes(cp932::ToUtf8(list.bytes())));
    } else {
      std::vector<std::string> problems;
      for (const UncarriedRecord& record : outcome.uncarried) {
        problems.push_back(cli::UncarriedText(language, Msg::RecordFitsNoLine, record));
      }
      problems.push_back(cli::NothingWrittenText(language, outcome.uncarried.size(), db.records.size()));
      answer.set("problems", Lines(problems));
    }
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
}
