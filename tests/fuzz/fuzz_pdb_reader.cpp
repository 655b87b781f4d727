// Fuzzes the strict reader: any file is refused with a PdbFaultFound or read
// whole, and a database it reads comes back from its list through the
// converter: the same records under the same name and kind, and the same bytes
// where the file is one the converter writes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/conversion.h"
#include "convert/format/list_writer.h"
#include "convert/format/pdb_reader.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/string_sink.h"

namespace {

using korvel::fuzz::Require;

bool SameRecord(const korvel::PdbRecord& a, const korvel::PdbRecord& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.text == b.text;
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
