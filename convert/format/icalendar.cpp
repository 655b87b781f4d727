#include "convert/format/icalendar.h"

#include "convert/format/vcard.h"

#include <algorithm>

namespace korvel {
namespace {

// Whether RRULE's value ("FREQ=YEARLY;BYMONTH=8") repeats every year.
bool RepeatsYearly(std::string_view rule) {
  while (!rule.empty()) {
    const std::size_t end = std::min(rule.find(';'), rule.size());
    if (EqualsIgnoringCase(rule.substr(0, end), "FREQ=YEARLY")) return true;
    rule.remove_prefix(std::min(end + 1, rule.size()));
  }
  return false;
}

std::optional<DataKind> KindOfCategory(std::string_view category) {
  while (!category.empty() && category.front() == ' ') category.remove_prefix(1);
  while (!category.empty() && category.back() == ' ') category.remove_suffix(1);
  if (EqualsIgnoringCase(category, "BIRTHDAY") || EqualsIgnoringCase(category, "BIRTHDAYS") ||
      category == "\xE8\xAA\x95\xE7\x94\x9F\xE6\x97\xA5") {  // 誕生日
    return DataKind::Birthday;
  }
  if (EqualsIgnoringCase(category, "ANNIVERSARY") || EqualsIgnoringCase(category, "ANNIVERSARIES") ||
      category == "\xE8\xA8\x98\xE5\xBF\xB5\xE6\x97\xA5") {  // 記念日
    return DataKind::Anniversary;
  }
  return std::nullopt;
}

}  // namespace

bool IcalendarReader::Wants(std::string_view name) {
  return name == "BEGIN" || name == "END" || name == "SUMMARY" || name == "DTSTART" || name == "RRULE" ||
         name == "CATEGORIES";
}

void IcalendarReader::Line(const ContentLine& line) {
  const bool begins = line.name == "BEGIN";
  if (!inEvent_) {
    if (begins && EqualsIgnoringCase(line.value, "VEVENT")) {
      inEvent_ = true;
      nested_ = 0;
      event_ = CalendarEvent();
      event_.line = line.line;
    }
    return;
  }
  if (begins) {
    ++nested_;
  } else if (line.name == "END") {
    if (nested_ > 0) {
      --nested_;
    } else if (EqualsIgnoringCase(line.value, "VEVENT")) {
      inEvent_ = false;
      onEvent_(event_);
    }
  } else if (nested_ > 0) {
    return;
  } else if (line.name == "SUMMARY") {
    event_.summary = UnescapedText(line.value, cp932_);
    const std::size_t first = event_.summary.find_first_not_of(" \t");
    event_.summary.erase(0, std::min(first, event_.summary.size()));
    event_.summary.erase(event_.summary.find_last_not_of(" \t") + 1);
    event_.summaryCut = line.cut;
  } else if (line.name == "DTSTART") {
    event_.start = std::string(line.value);
    event_.startLine = line.line;
  } else if (line.name == "RRULE") {
    event_.yearly = event_.yearly || RepeatsYearly(line.value);
  } else if (line.name == "CATEGORIES") {
    TakeCategories(line.value);
  }
}

// CATEGORIES holds a list cut at each "," that no "\" escapes.
void IcalendarReader::TakeCategories(std::string_view value) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && value[i] == '\\') {
      ++i;
      continue;
    }
    if (i < value.size() && value[i] != ',') continue;
    if (const auto kind = KindOfCategory(value.substr(start, i - start)); kind && !event_.category) {
      event_.category = kind;
    }
    start = i + 1;
  }
}

}  // namespace korvel
