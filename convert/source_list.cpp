/*
 * Picks the fields of one source line by fixed byte columns. A SourceLine first cuts its piece at
 * any zero byte; IsRecordLine then tells by the first byte whether the line is a record, and the
 * other functions read the date and text from their columns. None of these calls IsRecordLine, nor
 * do they check the separators between fields.
 */
#include "convert/source_list.h"

#include <cstring>

namespace korvel {
namespace {

// In "1990-05-17" the month starts at byte 5 and the day at byte 8.
constexpr std::size_t kYearColumn = 0;
constexpr std::size_t kMonthColumn = 5;
constexpr std::size_t kDayColumn = 8;
constexpr std::size_t kAnniversaryFlagColumn = 11;
constexpr std::size_t kBirthdayTextColumn = 14;
constexpr std::size_t kAnniversaryTextColumn = 13;
constexpr std::size_t kFlaggedAnniversaryTextColumn = 24;

std::uint8_t TwoDigitValue(const SourceLine& line, std::size_t column) {
  // Digits are not checked: "05" gives 5, but two spaces give -176, which is stored as 80.
  const int tens = line.at(column) - '0';
  const int ones = line.at(column + 1) - '0';
  return static_cast<std::uint8_t>(tens * 10 + ones);
}

bool IsTextStop(char byte) {
  return byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t' || byte == '#';
}

}  // namespace

SourceLine::SourceLine(std::string_view piece) : bytes_(piece) {
  if (const void* zero = std::memchr(piece.data(), 0, piece.size())) {
    bytes_ = piece.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - piece.data()));
  }
}

bool IsRecordLine(const SourceLine& line) {
  const auto first = static_cast<signed char>(line.at(0));
  return (first >= '0' && first <= '9') || first == '?';
}

YearBytes YearOf(const SourceLine& line) {
  YearBytes year{};
  for (std::size_t i = 0; i < year.size(); ++i) {
    year[i] = static_cast<char>(line.at(kYearColumn + i));
  }
  return year;
}

std::uint8_t MonthOf(const SourceLine& line) { return TwoDigitValue(line, kMonthColumn); }

std::uint8_t DayOf(const SourceLine& line) { return TwoDigitValue(line, kDayColumn); }

std::string_view TextOf(const SourceLine& line, DataKind kind) {
  std::size_t column = 0;
  switch (kind) {
    case DataKind::Birthday:
      column = kBirthdayTextColumn;
      break;
    case DataKind::Anniversary:
      // A 'b' at byte 11 moves the text from byte 13 to byte 24.
      column = line.at(kAnniversaryFlagColumn) == 'b' ? kFlaggedAnniversaryTextColumn
                                                       : kAnniversaryTextColumn;
      break;
    case DataKind::Other:
      return {};
  }
  const std::string_view bytes = line.bytes();
  // A line too short for the column has no text; substr would throw for a column past the end.
  if (column >= bytes.size()) return {};
  const std::string_view rest = bytes.substr(column);
  std::size_t length = 0;
  while (length < rest.size() && !IsTextStop(rest[length])) ++length;
  // A view into the line's own bytes, valid only while they live. A birthday text "Ann Lee" gives
  // "Ann", and one that begins with a stop byte gives an empty view.
  return rest.substr(0, length);
}

}  // namespace korvel
