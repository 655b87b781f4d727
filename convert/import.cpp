#include "convert/import.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "convert/cp932.h"
#include "convert/encoding.h"
#include "convert/error.h"
#include "convert/format/csv.h"
#include "convert/format/icalendar.h"
#include "convert/format/list_writer.h"
#include "convert/format/vcard.h"

namespace korvel {
namespace {

using messages::Msg;

constexpr std::string_view kIdeographicSpaceUtf8 = "\xE3\x80\x80";
constexpr std::string_view kIdeographicSpaceCp932 = "\x81\x40";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

// Bytes that would end a text on the handheld, or break its line.
bool EndsText(unsigned char byte) { return byte < 0x20 || byte == ' ' || byte == '#' || byte == 0x7F; }

bool IsCp932Lead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// `name` with each byte that would end its text replaced as `space` says.
// Line breaks and other controls become the same, never a new line; Keep
// makes them spaces. A double-byte character's second byte is never one.
std::string WithSpacesReplaced(std::string_view name, bool cp932, SpaceChoice space) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (cp932 && IsCp932Lead(byte) && i + 1 < name.size()) {
      out += name.substr(i++, 2);
      continue;
    }
    if (!EndsText(byte)) {
      out += static_cast<char>(byte);
      continue;
    }
    switch (space) {
      case SpaceChoice::Ideographic:
        out += cp932 ? kIdeographicSpaceCp932 : kIdeographicSpaceUtf8;
        break;
      case SpaceChoice::Underscore:
        out += '_';
        break;
      case SpaceChoice::Keep:
        out += byte == '#' ? '#' : ' ';
        break;
    }
  }
  return out;
}

bool IsDateByte(char byte) { return (byte >= '0' && byte <= '9') || byte == '?'; }

// A line of a list: a record line with no comma, or a date in columns 0 to 9
// and then a space or tab before its text, or the end of the line. A CSV
// line has a comma there.
bool IsListShaped(std::string_view line) {
  if (line.empty() || !IsDateByte(line[0])) return false;
  if (line.find(',') == std::string_view::npos) return true;
  constexpr std::size_t kDateBytes = 10;
  if (line.size() < kDateBytes) return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!IsDateByte(line[i])) return false;
  }
  return line.size() == kDateBytes || line[kDateBytes] == ' ' || line[kDateBytes] == '\t' || line[kDateBytes] == '\r' ||
         line[kDateBytes] == '\n';
}

// Lines that begin inside a quoted CSV field (a note's) are not looked at.
bool HoldsListLine(std::string_view head) {
  bool quoted = false;
  for (std::size_t start = 0; start < head.size();) {
    const std::size_t end = std::min(head.find('\n', start), head.size());
    const std::string_view line = head.substr(start, end + 1 - start);
    if (!quoted && IsListShaped(line)) return true;
    quoted = (std::count(line.begin(), line.end(), '"') % 2 == 1) != quoted;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool NamedAsCsv(const std::filesystem::path& path) {
  const std::u8string extension = path.extension().u8string();
  return extension.size() == 4 && StartsWithIgnoringCase(std::string(extension.begin(), extension.end()), ".CSV");
}

SourceFormat DetectSourceFormat(std::string_view head, const std::filesystem::path& path, FormatChoice choice) {
  switch (choice) {
    case FormatChoice::List:
      return SourceFormat::List;
    case FormatChoice::Vcard:
      return SourceFormat::Vcard;
    case FormatChoice::Icalendar:
      return SourceFormat::Icalendar;
    case FormatChoice::Csv:
      return SourceFormat::Csv;
    case FormatChoice::Auto:
      break;
  }
  if (head.starts_with(kUtf8Mark)) head.remove_prefix(kUtf8Mark.size());
  while (!head.empty() && (head.front() == '\r' || head.front() == '\n')) head.remove_prefix(1);
  if (StartsWithIgnoringCase(head, "BEGIN:VCARD")) return SourceFormat::Vcard;
  if (StartsWithIgnoringCase(head, "BEGIN:VCALENDAR")) return SourceFormat::Icalendar;
  if (HoldsListLine(head)) return SourceFormat::List;
  // No export writes CSV in UTF-16; a list may be.
  const ListEncoding encoding = DetectEncoding(head, false).encoding;
  if (encoding == ListEncoding::Utf16LittleEndian || encoding == ListEncoding::Utf16BigEndian)
    return SourceFormat::List;
  return CsvDateHeaderColumns(head) > 0 || NamedAsCsv(path) ? SourceFormat::Csv : SourceFormat::List;
}

// One entry of a source, its name and date as the source writes them.
struct SourceEntry {
  std::uint64_t line = 0;
  std::string_view name;
  bool nameIsCp932 = false;
  bool encodingTold = false;  // by the user, who is told so where the name is not in it
  bool nameCut = false;
  std::string_view date;
  std::uint64_t dateLine = 0;
  bool yearOmitted = false;
};

// What every source's reader shares: an entry becomes its list line.
class Importer::Reader {
 public:
  // `notUtf8` and `notCp932`: what a name not in the encoding it should be is refused as.
  Reader(DataKind kind, const ImportOptions& options, std::filesystem::path path, Msg notUtf8,
         Msg notCp932 = Msg::ContactNotCp932)
      : kind_(kind), options_(options), path_(std::move(path)), notUtf8_(notUtf8), notCp932_(notCp932) {}
  virtual ~Reader() = default;

  virtual void Read(std::string_view raw) = 0;
  virtual void Finish() = 0;

  void Import(std::string_view raw, bool atEnd, std::string& out) {
    out_ = &out;
    Read(WithoutMark(raw));
    if (atEnd) {
      // A start of a mark that the source ended in was text after all.
      if (!markDone_) Read(kUtf8Mark.substr(0, markSeen_));
      Finish();
    }
    out_ = nullptr;
  }

  const ImportCounts& counts() const { return counts_; }
  DataKind kind() const { return kind_; }

 protected:
  // The contact's date of the kind asked for, with its name.
  void AddContact(const ContactCard& contact) {
    const std::optional<CardDate>& date = kind() == DataKind::Anniversary ? contact.anniversary : contact.birthday;
    SourceEntry entry;
    entry.line = contact.line;
    entry.name = contact.name;
    entry.nameIsCp932 = contact.nameIsCp932;
    entry.encodingTold = contact.encodingTold;
    entry.nameCut = contact.nameCut;
    if (date) {
      entry.date = date->text;
      entry.dateLine = date->line;
      entry.yearOmitted = date->yearOmitted;
    }
    Add(entry);
  }

  void Add(const SourceEntry& entry) {
    if (entry.date.empty()) {
      ++counts_.withoutDate;
      return;
    }
    const ReadDate date = ReadDateText(entry.date, options_.dateOrder);
    const auto line = [&] { return std::to_string(entry.dateLine); };
    if (date.problem == DateProblem::Empty) {
      ++counts_.withoutDate;
      return;
    }
    if (date.problem == DateProblem::TwoWays) {
      throw ConvertError(Msg::ContactDateTwoWays,
                         {.path = path_, .text = Printable(entry.date), .values = {{"line", line()}}});
    }
    if (date.problem == DateProblem::Unreadable) {
      throw ConvertError(Msg::ContactDateUnreadable,
                         {.path = path_, .text = Printable(entry.date), .values = {{"line", line()}}});
    }
    if (entry.name.empty()) {
      ++counts_.withoutName;
      return;
    }
    Record record{date.year, date.month, date.day, {}};
    if (entry.yearOmitted) record.year = {'?', '?', '?', '?'};
    const std::string text = TextOf(entry);
    record.text = text;
    std::array<char, kMaxSourceLineBytes> put;
    const std::string_view listLine(put.data(), SourceLineWriter::PutSourceLine(put.data(), record, kind_));
    out_->append(listLine);
    ++counts_.taken;
    if (options_.onDateWarning) WarnOfDate(listLine, entry.dateLine);
  }

  // Whether the source began with the UTF-8 mark; known once its first
  // bytes after it are read.
  bool BeganWithMark() const { return markDone_ && markSeen_ == kUtf8Mark.size(); }
  const std::filesystem::path& path() const { return path_; }
  // Told that the names are code page 932 where the source does not say.
  bool ToldCp932() const { return options_.encoding == EncodingChoice::Cp932; }

  ImportCounts counts_;

 private:
  // `raw` without the UTF-8 mark that may start the source, in whatever
  // blocks it comes.
  std::string_view WithoutMark(std::string_view raw) {
    while (!markDone_ && !raw.empty()) {
      if (raw.front() != kUtf8Mark[markSeen_]) {
        markDone_ = true;
        Read(kUtf8Mark.substr(0, markSeen_));
        break;
      }
      raw.remove_prefix(1);
      markDone_ = ++markSeen_ == kUtf8Mark.size();
    }
    return raw;
  }

  // A date that the list line holds as read but the handheld would show
  // wrong (30 February) is told with the line of the source.
  void WarnOfDate(std::string_view line, std::uint64_t at) const {
    const SourceLine written(line);
    const DateFault fault = DateFaultOf(written);
    if (fault != DateFault::None) options_.onDateWarning({at, fault, WrittenDateOf(written)});
  }

  // The name in code page 932, as a text the handheld shows whole.
  std::string TextOf(const SourceEntry& entry) const {
    const auto line = [&] { return std::to_string(entry.line); };
    std::string name = WithSpacesReplaced(entry.name, entry.nameIsCp932, options_.space);
    std::string text;
    if (entry.nameIsCp932) {
      if (!cp932::IsCodePage932(name)) {
        throw ConvertError(entry.encodingTold ? Msg::NameNotToldCp932 : notCp932_,
                           {.path = path_, .text = cp932::ToUtf8(name), .values = {{"line", line()}}});
      }
      text = std::move(name);
    } else {
      cp932::Encoding encoding = cp932::Encode(name);
      if (encoding.problem == cp932::Problem::NotUtf8) {
        throw ConvertError(entry.encodingTold ? Msg::NameNotToldUtf8 : notUtf8_,
                           {.path = path_, .text = Printable(entry.name), .values = {{"line", line()}}});
      }
      if (encoding.problem == cp932::Problem::NotInCodePage) {
        const std::string_view fault = std::string_view(name).substr(encoding.faultOffset, encoding.faultLength);
        throw ConvertError(
            Msg::ContactCharacterNotInCodePage,
            {.path = path_,
             .text = Printable(entry.name),
             .values = {
                 {"line", line()}, {"character", Printable(fault)}, {"codePoints", cp932::CodePointsOf(fault)}}});
      }
      text = std::move(encoding.bytes);
    }
    const std::size_t limit = MaxLineTextBytes(kind_);
    if (entry.nameCut || text.size() > limit) {
      throw ConvertError(
          Msg::ContactNameTooLong,
          {.path = path_, .text = cp932::ToUtf8(text.substr(0, 40)), .limit = limit, .values = {{"line", line()}}});
    }
    return text;
  }

  DataKind kind_;
  ImportOptions options_;
  std::filesystem::path path_;
  Msg notUtf8_;
  Msg notCp932_;
  std::string* out_ = nullptr;
  bool markDone_ = false;
  std::size_t markSeen_ = 0;
};

namespace {

class VcardImport final : public Importer::Reader {
 public:
  VcardImport(DataKind kind, const ImportOptions& options, std::filesystem::path path)
      : Reader(kind, options, std::move(path), Msg::ContactNotUtf8) {}

  void Read(std::string_view raw) override { cards_.Read(raw); }
  void Finish() override { cards_.Finish(); }

 private:
  VcardReader cards_{[this](const ContactCard& card) { AddContact(card); }, ToldCp932()};
};

// A CSV file's names are in one encoding: UTF-8 after a mark; else what the
// first line that holds a byte above 0x7F is, from that byte to the line's
// end: UTF-8 where it reads as such, which code page 932 text almost never
// does, else code page 932. That line ends before the record that holds it,
// so the records are told their encoding however the bytes come in blocks.
// Where the user says which, nothing is looked at.
class CsvImport final : public Importer::Reader {
 public:
  CsvImport(DataKind kind, const ImportOptions& options, std::filesystem::path path)
      : Reader(kind, options, std::move(path), Msg::CsvNameNotUtf8, Msg::CsvNameNotCp932) {
    if (options.encoding != EncodingChoice::Auto) Decide(options.encoding == EncodingChoice::Cp932, true);
  }

  void Read(std::string_view raw) override {
    if (!decided_) Sample(raw);
    Refusing([&] { contacts_.Read(raw); });
  }

  void Finish() override {
    if (!decided_ && !sample_.empty()) Decide(!LooksLikeUtf8(sample_, false));
    std::uint64_t unclosed = 0;
    Refusing([&] { unclosed = contacts_.Finish(); });
    if (unclosed != 0) {
      throw ConvertError(Msg::CsvQuoteNotClosed, {.path = path(), .values = {{"line", std::to_string(unclosed)}}});
    }
  }

 private:
  static constexpr std::size_t kSampleBytes = 1024;

  void Sample(std::string_view raw) {
    if (BeganWithMark()) return Decide(false);
    if (sample_.empty()) {
      const auto* first =
          std::find_if(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
      raw.remove_prefix(static_cast<std::size_t>(first - raw.begin()));
      if (raw.empty()) return;
    }
    const std::size_t end = raw.find_first_of("\r\n");
    sample_.append(raw.substr(0, std::min(end, kSampleBytes - sample_.size())));
    if (end != std::string_view::npos || sample_.size() == kSampleBytes) {
      Decide(!LooksLikeUtf8(sample_, sample_.size() == kSampleBytes));
    }
  }

  void Decide(bool cp932, bool told = false) {
    decided_ = true;
    sample_ = std::string();
    contacts_.SetCp932(cp932, told);
  }

  template <typename Step>
  void Refusing(const Step& step) {
    try {
      step();
    } catch (const CsvContactReader::NoDateColumn&) {
      throw ConvertError(Msg::CsvNoDateColumn, {.path = path()});
    }
  }

  CsvContactReader contacts_{[this](const ContactCard& contact) { AddContact(contact); }};
  bool decided_ = false;
  std::string sample_;
};

// Each event that repeats every year is a date; what its categories say is
// of the other kind is not one of this kind.
class IcalendarImport final : public Importer::Reader {
 public:
  IcalendarImport(DataKind kind, const ImportOptions& options, std::filesystem::path path)
      : Reader(kind, options, std::move(path), Msg::EventNotUtf8) {}

  void Read(std::string_view raw) override { events_.Read(raw); }
  void Finish() override { events_.Finish(); }

 private:
  void Event(const CalendarEvent& event) {
    if (!event.yearly) {
      ++counts_.notYearly;
      return;
    }
    SourceEntry entry;
    entry.line = event.line;
    entry.name = event.summary;
    entry.nameIsCp932 = ToldCp932();
    entry.encodingTold = ToldCp932();
    entry.nameCut = event.summaryCut;
    if (event.start && (!event.category || *event.category == kind())) {
      entry.date = *event.start;
      entry.dateLine = event.startLine;
    }
    Add(entry);
  }

  IcalendarReader events_{[this](const CalendarEvent& event) { Event(event); }, ToldCp932()};
};

std::unique_ptr<Importer::Reader> ReaderOf(SourceFormat format, DataKind kind, const ImportOptions& options,
                                           std::filesystem::path path) {
  if (format == SourceFormat::Icalendar) return std::make_unique<IcalendarImport>(kind, options, std::move(path));
  if (format == SourceFormat::Csv) return std::make_unique<CsvImport>(kind, options, std::move(path));
  return std::make_unique<VcardImport>(kind, options, std::move(path));
}

}  // namespace

Importer::Importer(SourceFormat format, DataKind kind, const ImportOptions& options, std::filesystem::path path) {
  if (options.encoding == EncodingChoice::Utf16) throw ConvertError(Msg::ImportNotUtf16, {.path = path});
  reader_ = ReaderOf(format, kind, options, std::move(path));
}

Importer::~Importer() = default;

void Importer::Import(std::string_view raw, bool atEnd, std::string& out) { reader_->Import(raw, atEnd, out); }

const ImportCounts& Importer::counts() const { return reader_->counts(); }

std::string ImportedList(std::string_view source, SourceFormat format, DataKind kind, const ImportOptions& options,
                         ImportCounts* counts) {
  Importer importer(format, kind, options, {});
  std::string list;
  importer.Import(source, true, list);
  if (counts) *counts = importer.counts();
  return list;
}

}  // namespace korvel
