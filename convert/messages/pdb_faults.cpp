#include "convert/messages/pdb_faults.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "convert/cp932.h"
#include "convert/format/palm_db.h"

namespace korvel {
namespace {

std::string Number(std::uint64_t value) { return std::to_string(value); }

std::string Hex(std::uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

// Stored codes are shown as they stand where printable, as \xNN elsewhere.
std::string ShownCode(std::string_view code) {
  const auto shows = [](unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\'; };
  return cp932::EscapedBytes(code, shows);
}

messages::Msg FaultStep(const PdbFaultDetail& d) {
  using messages::Msg;
  switch (d.fault) {
    case PdbFault::TooLarge:
      return Msg::PdbTooLarge;
    case PdbFault::ShortHeader:
      return Msg::PdbShortHeader;
    case PdbFault::UnterminatedName:
      return Msg::PdbUnterminatedName;
    case PdbFault::ResourceDatabase:
      return Msg::PdbResourceDatabase;
    case PdbFault::ForeignType:
      return Msg::PdbForeignType;
    case PdbFault::Utf16Text:
      return Msg::PdbUtf16Text;
    case PdbFault::ChainedRecordList:
      return Msg::PdbChainedRecordList;
    case PdbFault::RecordListPastEnd:
      return Msg::PdbRecordListPastEnd;
    case PdbFault::InfoBlockMisplaced:
      return d.offset == kAppInfoOffset ? Msg::PdbAppInfoMisplaced : Msg::PdbSortInfoMisplaced;
    case PdbFault::OffsetInsideList:
      return Msg::PdbOffsetInsideList;
    case PdbFault::OffsetOutsideFile:
      return Msg::PdbOffsetOutsideFile;
    case PdbFault::OffsetNotAscending:
      return Msg::PdbOffsetNotAscending;
    case PdbFault::RecordTooShort:
      return Msg::PdbRecordTooShort;
    case PdbFault::WrongMarker:
      return Msg::PdbWrongMarker;
    case PdbFault::TextWithoutZero:
      return Msg::PdbTextWithoutZero;
    case PdbFault::BytesAfterText:
      return Msg::PdbBytesAfterText;
  }
  return Msg::PdbDamaged;
}

// The numbers and codes a fault's sentence names.
ErrorDetails FaultDetails(const std::filesystem::path& file, const PdbFaultDetail& d) {
  const int hexDigits = d.fault == PdbFault::WrongMarker ? 2 : 4;
  return {.path = file,
          .values = {{"offset", Number(d.offset)},
                     {"record", Number(d.record)},
                     {"previous", d.record > 0 && d.record != kNoRecord ? Number(d.record - 1) : ""},
                     {"value", Number(d.value)},
                     {"low", Number(d.low)},
                     {"high", Number(d.high)},
                     {"hex", Hex(d.value, hexDigits)},
                     {"type", ShownCode(std::string_view(d.bytes).substr(0, std::min<std::size_t>(4, d.bytes.size())))},
                     {"creator", ShownCode(d.bytes.size() > 4 ? std::string_view(d.bytes).substr(4) : "")},
                     {"fieldBytes", Number(kNameFieldBytes)}}};
}

}  // namespace

PdbFormatError::PdbFormatError(const std::filesystem::path& file, PdbFaultDetail detail)
    : ConvertError(FaultStep(detail), FaultDetails(file, detail)), detail_(std::move(detail)) {}

}  // namespace korvel
