#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "convert/format/content_lines.h"
#include "convert/format/data_kind.h"

// Calendars: iCalendar (RFC 5545), read into the summary, the start and the
// recurrence of each event. Bytes in, in blocks cut anywhere.
namespace korvel {

struct CalendarEvent {
  std::uint64_t line = 0;  // of its BEGIN:VEVENT
  std::string summary;     // UTF-8 (or code page 932 as told), escapes undone
  bool summaryCut = false;
  // DTSTART's value as written: a date, or a date-time whose date is taken
  // in its own zone (TZID, Z or floating), so none moves it.
  std::optional<std::string> start;
  std::uint64_t startLine = 0;
  bool yearly = false;  // RRULE:FREQ=YEARLY
  // What CATEGORIES says it is, where it names birthdays or anniversaries;
  // an event it does not say of is either.
  std::optional<DataKind> category;
};

class IcalendarReader final : private ContentLineHandler {
 public:
  // `cp932`: the summaries are code page 932, as the user says, not UTF-8.
  explicit IcalendarReader(std::function<void(const CalendarEvent&)> onEvent, bool cp932 = false)
      : onEvent_(std::move(onEvent)), cp932_(cp932) {}

  void Read(std::string_view bytes) { lines_.Read(bytes); }
  void Finish() { lines_.Finish(); }

 private:
  bool Wants(std::string_view name) override;
  void Line(const ContentLine& line) override;
  void TakeCategories(std::string_view value);

  std::function<void(const CalendarEvent&)> onEvent_;
  bool cp932_;
  ContentLineReader lines_{*this};
  bool inEvent_ = false;
  // Components begun inside the event (an alarm's SUMMARY is not the event's).
  std::uint64_t nested_ = 0;
  CalendarEvent event_;
};

}  // namespace korvel
