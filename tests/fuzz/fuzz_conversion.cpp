// Fuzzes a whole conversion: any source list gives a database whose record list
// and records agree, or a clear refusal, and the same list gives the same bytes,
// as does the list that the database is read back into, in code page 932 and,
// where every line comes back from it the same, in UTF-8. The lists are read
// as code page 932: what the bytes would be as UTF-8 is fuzz_encoding's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion.h"
#include "convert/encoding.h"
#include "convert/error.h"
#include "convert/format/list_writer.h"
#include "convert/format/pdb_reader.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/string_sink.h"

namespace {

using korvel::fuzz::ReadAll;
using korvel::fuzz::Require;

// pdb2tbl --encoding utf-8, then tbl2pdb as it reads any list.
void CheckUtf8ListComesBack(const std::string& pdb, const korvel::PdbDatabase& db,
                            const korvel::fuzz::WorkFolder& folder, korvel::DataKind kind) {
  for (const korvel::PdbRecord& record : db.records) {
    if (!korvel::Utf8CarriesBack(korvel::SourceLineFor(record, kind))) return;
  }
  korvel::test::StringSink list;
  korvel::Utf8Sink utf8(list);
  korvel::WriteSourceList(utf8, db);
  const std::string source = folder / "back-utf8.tbl";
  const std::string output = folder / "back-utf8.pdb";
  korvel::fuzz::WriteAll(source, list.bytes());
  korvel::Convert({source, db.header.name, output, kind});
  Require(ReadAll(output) == pdb);
}

// Read back strictly and written as a list, the database converts into itself.
void CheckListComesBack(const std::string& pdb, const korvel::fuzz::WorkFolder& folder, korvel::DataKind kind) {
  const korvel::PdbDatabase db = korvel::ReadPdb(pdb);
  Require(db.AsTheConverterWrites() && korvel::UncarriedRecords(db).empty());
  korvel::test::StringSink list;
  korvel::WriteSourceList(list, db);
  const std::string source = folder / "back.tbl";
  const std::string output = folder / "back.pdb";
  korvel::fuzz::WriteAll(source, list.bytes());
  korvel::Convert({source, db.header.name, output, kind, false, korvel::EncodingChoice::Cp932});
  Require(ReadAll(output) == pdb);
  CheckUtf8ListComesBack(pdb, db, folder, kind);
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t offset, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// The record lines cut the plain way: a piece ends after a line feed or after
// 639 bytes, and a record line starts with a digit or "?".
std::vector<std::string_view> RecordPieces(std::string_view list) {
  std::vector<std::string_view> records;
  const auto take = [&](std::size_t start, std::size_t end) {
    const char first = list[start];
    if ((first >= '0' && first <= '9') || first == '?') records.push_back(list.substr(start, end - start));
  };
  std::size_t pieceStart = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '\n' || i + 1 - pieceStart == 639) {
      take(pieceStart, i + 1);
      pieceStart = i + 1;
    }
  }
  if (pieceStart < list.size()) take(pieceStart, list.size());
  return records;
}

// The 16 fixed bytes and the text of a record line, by the rules written out:
// the line's own bytes (a zero byte among them too), zero past its end; the text
// from its column to a space, tab, CR, LF, "#" or zero byte.
std::string ExpectedRecord(std::string_view piece, korvel::DataKind kind) {
  const auto at = [&](std::size_t i) { return i < piece.size() ? piece[i] : '\0'; };
  const auto twoDigits = [&](std::size_t i) { return static_cast<char>((at(i) - '0') * 10 + (at(i + 1) - '0')); };
  std::string record = {twoDigits(5), twoDigits(8), at(0), at(1), at(2), at(3), 'r'};
  record.append(9, '\0');
  std::size_t column = kind == korvel::DataKind::Birthday ? 14 : (at(11) == 'b' ? 24 : 13);
  for (; column < piece.size(); ++column) {
    const char byte = piece[column];
    if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '#' || byte == '\0') break;
    record += byte;
  }
  record += '\0';
  return record;
}

void CheckDatabase(const std::string& pdb, const std::vector<std::string_view>& pieces, korvel::DataKind kind) {
  Require(pdb.size() >= 78);
  const std::uint32_t records = BigEndian(pdb, 76, 2);
  Require(records == pieces.size());
  std::size_t expectedOffset = 78 + 8 * static_cast<std::size_t>(records);
  for (std::uint32_t k = 0; k < records; ++k) {
    const std::size_t entry = 78 + 8 * static_cast<std::size_t>(k);
    Require(BigEndian(pdb, entry, 4) == expectedOffset);
    Require(BigEndian(pdb, entry + 4, 4) == 0);
    const std::string expected = ExpectedRecord(pieces[k], kind);
    Require(pdb.compare(expectedOffset, expected.size(), expected) == 0);
    expectedOffset += expected.size();
  }
  // The file is exactly 78 + 8 N + the sum of (L + 17).
  Require(expectedOffset == pdb.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);
  static const korvel::fuzz::WorkFolder folder;
  const std::string source = folder / "list.tbl";
  const std::string output = folder / "list.pdb";
  korvel::fuzz::WriteAll(source, list);
  const std::vector<std::string_view> pieces = RecordPieces(list);
  const std::size_t recordLines = pieces.size();
  const korvel::DataKind kind =
      size > 0 && (data[size - 1] & 1) ? korvel::DataKind::Anniversary : korvel::DataKind::Birthday;
  const korvel::ConversionRequest request{source, "fuzz", output, kind, false, korvel::EncodingChoice::Cp932};
  try {
    korvel::Convert(request);
  } catch (const korvel::ConvertError&) {
    Require(recordLines > 65535);
    return 0;
  }
  Require(recordLines <= 65535);
  const std::string first = ReadAll(output);
  CheckDatabase(first, pieces, kind);
  korvel::Convert(request);
  Require(ReadAll(output) == first);
  CheckListComesBack(first, folder, kind);
  return 0;
}
