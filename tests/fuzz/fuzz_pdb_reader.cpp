// Fuzzes the strict reader: any file is refused with a PdbFaultFound or read
// whole, and a database it reads comes back from its list through the
// converter: the same records under the same name and kind, and the same bytes
// where the file is one the converter writes. Its exports leave out just the
// records that make no entry, and are folded to 75 octets of whole UTF-8
// characters a line, each ended by CRLF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/conversion.h"
#include "convert/cp932.h"
#include "convert/format/list_writer.h"
#include "convert/format/pdb_reader.h"
#include "convert/to_list.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/string_sink.h"

namespace {

using korvel::fuzz::Require;

bool SameRecord(const korvel::PdbRecord& a, const korvel::PdbRecord& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.text == b.text;
}

void CheckExports(const std::string& pdb, const korvel::PdbDatabase& db) {
  std::size_t entries = 0;
  for (std::size_t k = 0; k < db.records.size(); ++k) entries += !korvel::WhyNoEntryCarries(db.records[k], k);
  for (const korvel::ExportFormat format :
       {korvel::ExportFormat::ICalendar, korvel::ExportFormat::VCard, korvel::ExportFormat::Csv}) {
    korvel::StringSink out;
    const korvel::ListOutcome outcome =
        korvel::DatabaseToList(pdb, "f.pdb", {.policy = korvel::UncarriedPolicy::LeaveOut, .format = format}, out);
    Require(outcome.written && outcome.uncarried.size() == db.records.size() - entries);
    std::string_view rest = out.bytes();
    std::size_t lines = 0;
    while (!rest.empty()) {
      const std::size_t end = rest.find("\r\n");
      Require(end != std::string_view::npos);
      std::string_view line = rest.substr(0, end);
      Require(format == korvel::ExportFormat::Csv || line.size() <= 75);
      while (!line.empty()) {
        const auto [character, length] = korvel::cp932::DecodeUtf8(line);
        Require(character != korvel::cp932::kNoCharacter);
        line.remove_prefix(length);
      }
      rest.remove_prefix(end + 2);
      ++lines;
    }
    // A CSV row a record (a text holds no line break), after the header.
    if (format == korvel::ExportFormat::Csv) Require(lines == entries + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string pdb(reinterpret_cast<const char*>(data), size);
  korvel::PdbDatabase db;
  try {
    db = korvel::ReadPdb(pdb);
  } catch (const korvel::PdbFaultFound&) {
    return 0;
  }
  Require(db.records.size() == db.header.recordCount && db.fileBytes == size);
  CheckExports(pdb, db);

  korvel::test::StringSink list;
  korvel::WriteSourceList(list, db);
  static const korvel::fuzz::WorkFolder folder;
  const std::string source = folder / "back.tbl";
  const std::string output = folder / "back.pdb";
  korvel::fuzz::WriteAll(source, list.bytes());
  // The converter refuses an empty name; any other stands for it. The list is
  // code page 932 bytes, which detection could take for UTF-8 (a text of
  // "\xC4\x97" reads as U+0117), so it is converted as it was written.
  const std::string name = db.header.name.empty() ? "fuzz" : db.header.name;
  korvel::Convert({source, name, output, db.kind, false, korvel::EncodingChoice::Cp932});
  const std::string again = korvel::fuzz::ReadAll(output);
  const korvel::PdbDatabase back = korvel::ReadPdb(again);

  Require(back.AsTheConverterWrites() && back.kind == db.kind && back.header.name == name);
  const auto uncarried = korvel::UncarriedRecords(db);
  std::size_t next = 0;
  std::size_t dropped = 0;
  for (std::size_t k = 0; k < db.records.size(); ++k) {
    if (dropped < uncarried.size() && uncarried[dropped].index == k) {
      ++dropped;
      continue;
    }
    Require(next < back.records.size() && SameRecord(db.records[k], back.records[next]));
    ++next;
  }
  Require(next == back.records.size());
  if (db.AsTheConverterWrites() && uncarried.empty()) Require(again == pdb);
  return 0;
}
