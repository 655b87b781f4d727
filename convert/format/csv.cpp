#include "convert/format/csv.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "convert/format/content_lines.h"
#include "convert/format/dates.h"
#include "convert/format/names.h"

namespace korvel {
namespace {

// The headers are read whole up to this many columns of this many bytes:
// Outlook's export has 92 columns, Google's some dozens.
constexpr std::size_t kMaxHeaderColumns = 4096;
constexpr std::size_t kMaxHeaderBytes = 256;

// Japanese Outlook's and address books' names of the columns, in UTF-8 and in
// code page 932, as a file may be in either.
struct ColumnName {
  std::string_view ascii;
  std::string_view utf8;
  std::string_view cp932;
};

constexpr std::array kBirthdayNames = {
    ColumnName{"Birthday", "\xE8\xAA\x95\xE7\x94\x9F\xE6\x97\xA5", "\x92\x61\x90\xB6\x93\xFA"}};
constexpr std::array kAnniversaryNames = {
    ColumnName{"Anniversary", "\xE8\xA8\x98\xE5\xBF\xB5\xE6\x97\xA5", "\x8B\x4C\x94\x4F\x93\xFA"}};
constexpr std::array kNameNames = {ColumnName{"Name", "", ""}};
constexpr std::array kGivenNames = {ColumnName{"First Name", "\xE5\x90\x8D", "\x96\xBC"},
                                    ColumnName{"Given Name", "", ""}};
constexpr std::array kMiddleNames = {
    ColumnName{"Middle Name", "\xE3\x83\x9F\xE3\x83\x89\xE3\x83\xAB \xE3\x83\x8D\xE3\x83\xBC\xE3\x83\xA0",
               "\x83\x7E\x83\x68\x83\x8B \x83\x6C\x81\x5B\x83\x80"},
    ColumnName{"Additional Name", "", ""}};
constexpr std::array kFamilyNames = {ColumnName{"Last Name", "\xE5\xA7\x93", "\x90\xA9"},
                                     ColumnName{"Family Name", "", ""}};

template <std::size_t N>
bool IsOneOf(std::string_view header, const std::array<ColumnName, N>& names) {
  return std::any_of(names.begin(), names.end(), [&](const ColumnName& name) {
    return EqualsIgnoringCase(header, name.ascii) ||
           (!name.utf8.empty() && (header == name.utf8 || header == name.cp932));
  });
}

// "Event 2 - Value" as its number and "Value"; nullopt for another header.
struct EventHeader {
  std::string_view number;
  std::string_view part;
};

std::optional<EventHeader> EventHeaderOf(std::string_view header) {
  constexpr std::string_view kPrefix = "Event ";
  if (header.size() <= kPrefix.size() || !EqualsIgnoringCase(header.substr(0, kPrefix.size()), kPrefix)) {
    return std::nullopt;
  }
  header.remove_prefix(kPrefix.size());
  const std::size_t digits = std::min(header.find_first_not_of("0123456789"), header.size());
  constexpr std::string_view kDash = " - ";
  if (digits == 0 || header.substr(digits, kDash.size()) != kDash) return std::nullopt;
  return EventHeader{header.substr(0, digits), header.substr(digits + kDash.size())};
}

bool IsDateColumn(std::string_view header) {
  const auto event = EventHeaderOf(header);
  return IsOneOf(header, kBirthdayNames) || IsOneOf(header, kAnniversaryNames) ||
         (event && EqualsIgnoringCase(event->part, "Value"));
}

// The first record, whatever its length, with its fields kept as headers are.
class FirstRecord final : public CsvRecordHandler {
 public:
  std::size_t Keeps(std::size_t column) override { return !taken && column < kMaxHeaderColumns ? kMaxHeaderBytes : 0; }
  void Record(std::uint64_t, std::span<const CsvField> fields) override {
    if (taken) return;
    taken = true;
    for (const CsvField& field : fields) headers.push_back(TrimmedName(field.text));
  }

  bool taken = false;
  std::vector<std::string> headers;
};

}  // namespace

void CsvReader::BeginField() {
  if (!recordBegun_) {
    recordBegun_ = true;
    recordLine_ = line_;
  }
  if (texts_.size() <= column_) {
    texts_.resize(column_ + 1);
    fields_.resize(column_ + 1);
  }
  texts_[column_].clear();
  fields_[column_] = CsvField{{}, line_, false};
  keeps_ = handler_.Keeps(column_);
}

void CsvReader::Take(char byte) {
  if (keeps_ == 0) return;
  std::string& text = texts_[column_];
  if (text.size() < keeps_) {
    text += byte;
  } else {
    fields_[column_].cut = true;
  }
}

void CsvReader::EndField() { ++column_; }

void CsvReader::EndRecord() {
  if (recordBegun_) {
    EndField();
    // Viewed only now: a longer record than those before moves the texts.
    for (std::size_t column = 0; column < column_; ++column) fields_[column].text = texts_[column];
    handler_.Record(recordLine_, std::span<const CsvField>(fields_.data(), column_));
  }
  recordBegun_ = false;
  column_ = 0;
  state_ = State::FieldStart;
}

void CsvReader::LineEnds(char byte) {
  EndRecord();
  ++line_;
  if (byte == '\r') state_ = State::AfterCr;
}

// A comma ends the field, a line's end the record.
bool CsvReader::Separates(char byte) {
  if (byte == ',') {
    EndField();
    state_ = State::FieldStart;
    return true;
  }
  if (byte != '\r' && byte != '\n') return false;
  LineEnds(byte);
  return true;
}

void CsvReader::Read(std::string_view bytes) {
  for (const char byte : bytes) {
    previous_ = std::exchange(last_, byte);
    if (state_ == State::AfterCr) {
      state_ = State::FieldStart;
      if (byte == '\n') continue;
    }
    switch (state_) {
      case State::AfterCr:
      case State::FieldStart:
        if (byte == '\r' || byte == '\n') {
          // An empty line ends the record before it, or is none.
          if (recordBegun_) BeginField();
          LineEnds(byte);
          break;
        }
        BeginField();
        if (byte == '"') {
          state_ = State::Quoted;
        } else if (byte == ',') {
          EndField();
        } else {
          Take(byte);
          state_ = State::Unquoted;
        }
        break;
      case State::Unquoted:
        if (!Separates(byte)) Take(byte);
        break;
      case State::Quoted:
        if (byte == '"') {
          state_ = State::QuoteInQuoted;
        } else {
          if (byte == '\r' || (byte == '\n' && previous_ != '\r')) ++line_;
          Take(byte);
        }
        break;
      case State::QuoteInQuoted:
        if (byte == '"') {
          Take('"');
          state_ = State::Quoted;
        } else if (!Separates(byte)) {
          Take(byte);
          state_ = State::Unquoted;
        }
        break;
    }
  }
}

std::uint64_t CsvReader::Finish() {
  if (state_ == State::Quoted) return fields_[column_].line;
  if (state_ == State::FieldStart && recordBegun_) BeginField();
  EndRecord();
  return 0;
}

std::size_t CsvDateHeaderColumns(std::string_view head) {
  FirstRecord first;
  CsvReader reader(first);
  reader.Read(head);
  reader.Finish();
  // A list's comment may name them too, or its record line hold them.
  if (first.headers.empty() || first.headers[0].find_first_of("#?0123456789") == 0) return 0;
  return std::any_of(first.headers.begin(), first.headers.end(), IsDateColumn) ? first.headers.size() : 0;
}

std::size_t CsvContactReader::Keeps(std::size_t column) {
  // The first line of two columns may be a contact's.
  if (!headerRead_) return column < 2 ? kMaxValueBytes : column < kMaxHeaderColumns ? kMaxHeaderBytes : 0;
  return column < wanted_.size() && wanted_[column] ? kMaxValueBytes : 0;
}

void CsvContactReader::Record(std::uint64_t line, std::span<const CsvField> fields) {
  if (headerRead_) {
    TakeContact(line, fields);
    return;
  }
  headerRead_ = true;
  TakeHeader(fields);
  // Two columns without a header: the first line is a contact too.
  if (birthday_ == 0 && ReadDateText(fields[0].text, DateOrder::MonthFirst).problem == DateProblem::None) {
    TakeContact(line, fields);
  }
}

void CsvContactReader::TakeHeader(std::span<const CsvField> fields) {
  const auto want = [&](std::size_t column) {
    if (wanted_.size() <= column) wanted_.resize(column + 1);
    wanted_[column] = true;
    return column;
  };
  for (std::size_t column = 0; column < fields.size(); ++column) {
    const std::string header = TrimmedName(fields[column].text);
    if (IsOneOf(header, kNameNames)) name_ = want(column);
    if (IsOneOf(header, kGivenNames)) given_ = want(column);
    if (IsOneOf(header, kMiddleNames)) middle_ = want(column);
    if (IsOneOf(header, kFamilyNames)) family_ = want(column);
    if (IsOneOf(header, kBirthdayNames)) birthday_ = want(column);
    if (IsOneOf(header, kAnniversaryNames)) anniversary_ = want(column);
    if (const auto event = EventHeaderOf(header)) {
      auto found = std::find_if(events_.begin(), events_.end(),
                                [&](const Event& known) { return known.number == event->number; });
      if (found == events_.end()) found = events_.insert(events_.end(), Event{std::string(event->number)});
      if (EqualsIgnoringCase(event->part, "Value")) found->value = want(column);
      if (EqualsIgnoringCase(event->part, "Type") || EqualsIgnoringCase(event->part, "Label")) {
        found->type = want(column);
      }
    }
  }
  std::erase_if(events_, [](const Event& event) { return event.type == kNone || event.value == kNone; });
  if (birthday_ != kNone || anniversary_ != kNone || !events_.empty()) return;
  // No column named: a date and a name, whatever the first line says of them.
  if (fields.size() > 2) throw NoDateColumn{};
  given_ = kNone;
  middle_ = kNone;
  family_ = kNone;
  wanted_.assign(2, true);
  birthday_ = 0;
  anniversary_ = 0;
  name_ = 1;
}

void CsvContactReader::TakeContact(std::uint64_t line, std::span<const CsvField> fields) const {
  const auto field = [&](std::size_t column) { return column < fields.size() ? fields[column] : CsvField{}; };
  const auto date = [&](std::size_t column) -> std::optional<CardDate> {
    const CsvField found = field(column);
    const std::string text = TrimmedName(found.text);
    if (text.empty()) return std::nullopt;
    return CardDate{found.cut ? text + "..." : text, found.line};
  };
  ContactCard contact;
  contact.line = line;
  contact.nameIsCp932 = cp932_;
  contact.encodingTold = told_;
  const CsvField display = field(name_);
  contact.name = TrimmedName(display.text);
  contact.nameCut = display.cut;
  if (contact.name.empty()) {
    std::string given = TrimmedName(field(given_).text);
    const std::string middle = TrimmedName(field(middle_).text);
    if (!middle.empty()) given += given.empty() ? middle : " " + middle;
    contact.name = NameInItsOwnOrder(field(family_).text, given, cp932_);
    contact.nameCut = field(family_).cut || field(given_).cut || field(middle_).cut;
  }
  contact.birthday = date(birthday_);
  contact.anniversary = date(anniversary_);
  for (const Event& event : events_) {
    if (contact.anniversary) break;
    if (EqualsIgnoringCase(TrimmedName(field(event.type).text), "Anniversary")) contact.anniversary = date(event.value);
  }
  onContact_(contact);
}

}  // namespace korvel
