#include "convert/import.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "convert/cp932.h"
#include "convert/error.h"
#include "convert/format/list_writer.h"
#include "convert/format/vcard.h"

namespace korvel {
namespace {

using messages::Msg;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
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

}  // namespace

SourceFormat DetectSourceFormat(std::string_view head, const std::filesystem::path&, FormatChoice choice) {
  switch (choice) {
    case FormatChoice::List:
      return SourceFormat::List;
    case FormatChoice::Vcard:
      return SourceFormat::Vcard;
    case FormatChoice::Auto:
      break;
  }
  if (head.starts_with(kUtf8Mark)) head.remove_prefix(kUtf8Mark.size());
  while (!head.empty() && (head.front() == '\r' || head.front() == '\n')) head.remove_prefix(1);
  if (StartsWithIgnoringCase(head, "BEGIN:VCARD")) return SourceFormat::Vcard;
  return SourceFormat::List;
}

// One entry of a source, its name and date as the source writes them.
struct SourceEntry {
  std::uint64_t line = 0;
  std::string_view name;
  bool nameIsCp932 = false;
  bool nameCut = false;
  std::string_view date;
  std::uint64_t dateLine = 0;
  bool yearOmitted = false;
};

// What every source's reader shares: an entry becomes its list line.
class Importer::Reader {
 public:
  Reader(DataKind kind, const ImportOptions& options, std::filesystem::path path)
      : kind_(kind), options_(options), path_(std::move(path)) {}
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
    out_->append(put.data(), SourceLineWriter::PutSourceLine(put.data(), record, kind_));
    ++counts_.taken;
  }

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

  // The name in code page 932, as a text the handheld shows whole.
  std::string TextOf(const SourceEntry& entry) const {
    const auto line = [&] { return std::to_string(entry.line); };
    std::string name = WithSpacesReplaced(entry.name, entry.nameIsCp932, options_.space);
    std::string text;
    if (entry.nameIsCp932) {
      if (!cp932::IsCodePage932(name)) {
        throw ConvertError(Msg::ContactNotCp932,
                           {.path = path_, .text = cp932::ToUtf8(name), .values = {{"line", line()}}});
      }
      text = std::move(name);
    } else {
      cp932::Encoding encoding = cp932::Encode(name);
      if (encoding.problem == cp932::Problem::NotUtf8) {
        throw ConvertError(Msg::ContactNotUtf8,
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
  std::string* out_ = nullptr;
  bool markDone_ = false;
  std::size_t markSeen_ = 0;
};

namespace {

class VcardImport final : public Importer::Reader {
 public:
  using Reader::Reader;

  void Read(std::string_view raw) override { cards_.Read(raw); }
  void Finish() override { cards_.Finish(); }

 private:
  void Card(const ContactCard& card) {
    const std::optional<CardDate>& date = kind() == DataKind::Anniversary ? card.anniversary : card.birthday;
    SourceEntry entry;
    entry.line = card.line;
    entry.name = card.name;
    entry.nameIsCp932 = card.nameIsCp932;
    entry.nameCut = card.nameCut;
    if (date) {
      entry.date = date->text;
      entry.dateLine = date->line;
      entry.yearOmitted = date->yearOmitted;
    }
    Add(entry);
  }

  VcardReader cards_{[this](const ContactCard& card) { Card(card); }};
};

}  // namespace

Importer::Importer(SourceFormat, DataKind kind, const ImportOptions& options, std::filesystem::path path)
    : reader_(std::make_unique<VcardImport>(kind, options, std::move(path))) {}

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
