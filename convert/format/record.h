#pragma once

#include <cstdint>
#include <string_view>

#include "convert/format/data_kind.h"
#include "convert/format/source_list.h"

namespace korvel {

// One record of a database, as a list line gives it and as a database stores
// it. The text is code page 932 bytes, viewed where they lie (in a line, in a
// database), and holds no zero byte.
struct Record {
  YearBytes year{};
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::string_view text;
};

// The record of a record line for `kind`: its year, month, day and text.
Record RecordOf(const SourceLine& line, DataKind kind);

}  // namespace korvel
