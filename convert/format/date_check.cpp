#include "convert/format/date_check.h"

#include <algorithm>
#include <optional>

namespace korvel {
namespace {

constexpr std::size_t kWrittenDateBytes = 10;

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The year of four digits, or nothing (????, or other bytes).
std::optional<unsigned> KnownYear(const YearBytes& year) {
  unsigned value = 0;
  for (const char c : year) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

unsigned DaysIn(unsigned month, const YearBytes& year) {
  constexpr unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month != 2) return kDays[month - 1];
  const std::optional<unsigned> known = KnownYear(year);
  return known && !IsLeapYear(*known) ? 28 : 29;
}

bool IsUnknown(const SourceLine& line, std::size_t column) {
  return line.at(column) == '?' && line.at(column + 1) == '?';
}

}  // namespace

DateFault DateFaultOf(const SourceLine& line) {
  if (IsUnknown(line, line_rules::kMonthColumn) || IsUnknown(line, line_rules::kDayColumn)) {
    return DateFault::UnknownMonthOrDay;
  }
  const unsigned month = MonthOf(line);
  if (month < 1 || month > 12) return DateFault::MonthOutOfRange;
  const unsigned day = DayOf(line);
  if (day < 1 || day > DaysIn(month, YearOf(line))) return DateFault::DayNotInMonth;
  return DateFault::None;
}

std::string_view WrittenDateOf(const SourceLine& line) {
  const std::string_view bytes = line.bytes().substr(0, kWrittenDateBytes);
  return bytes.substr(0, bytes.find_first_of("\r\n"));
}

// Each run as the inner pass gives it, looked at on the way: the line feeds
// that count the lines, and the date of each record line.
class DateCheckedSource::CheckedPass final : public ListPass {
 public:
  CheckedPass(std::unique_ptr<ListPass> inner, DateCheckedSource& source) : inner_(std::move(inner)), source_(source) {}

  bool NextRun(std::string_view& run) override {
    if (!inner_->NextRun(run)) {
      source_.checked_ = true;
      return false;
    }
    for (std::string_view rest = run; !rest.empty();) {
      const SourceLine piece(TakePiece(rest));
      if (line_ > source_.toldUpTo_ && IsRecordLine(piece)) Check(piece);
      // A piece of an over-long line that does not end it leaves the line where it is.
      if (piece.bytes().back() == '\n') {
        source_.toldUpTo_ = std::max(source_.toldUpTo_, line_);
        ++line_;
      }
    }
    return true;
  }

 private:
  void Check(const SourceLine& piece) {
    const DateFault fault = DateFaultOf(piece);
    if (fault != DateFault::None) source_.warn_({line_, fault, WrittenDateOf(piece)});
  }

  std::unique_ptr<ListPass> inner_;
  DateCheckedSource& source_;
  std::uint64_t line_ = 1;
};

std::unique_ptr<ListPass> DateCheckedSource::Pass() {
  std::unique_ptr<ListPass> pass = inner_.Pass();
  if (checked_ || !warn_) return pass;
  return std::make_unique<CheckedPass>(std::move(pass), *this);
}

}  // namespace korvel
