#include "convert/encoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "convert/cp932.h"
#include "convert/error.h"
#include "convert/format/palm_db.h"

namespace korvel {
namespace {

using messages::Msg;

constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr char32_t kByteOrderMark = 0xFEFF;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool IsAscii(unsigned char byte) { return byte < 0x80; }

std::size_t FirstAbove7F(std::string_view text) {
  const auto* found = std::find_if(text.begin(), text.end(), [](char c) { return !IsAscii(c); });
  return static_cast<std::size_t>(found - text.begin());
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool IsSoundMarkAt(std::string_view text) {
  return text.starts_with("\xE3\x82\x99") || text.starts_with("\xE3\x82\x9A");
}

std::uint64_t LineFeedsIn(std::string_view text) {
  std::uint64_t count = 0;
  for (const char* at = text.data(); const void* found = std::memchr(at, '\n', text.data() + text.size() - at);) {
    ++count;
    at = static_cast<const char*>(found) + 1;
  }
  return count;
}

// True when `tail` (shorter than a character) is how a valid UTF-8 character
// begins: a lead byte, then continuation bytes within its allowed ranges.
bool BeginsUtf8Character(std::string_view tail) {
  if (tail.empty() || tail.size() > 3) return false;
  const auto lead = static_cast<unsigned char>(tail[0]);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (tail.size() >= length) return false;
  for (std::size_t i = 1; i < tail.size(); ++i) {
    if (!IsContinuation(static_cast<unsigned char>(tail[i]))) return false;
  }
  if (tail.size() < 2) return true;
  const auto second = static_cast<unsigned char>(tail[1]);
  if (lead == 0xE0) return second >= 0xA0;
  if (lead == 0xED) return second < 0xA0;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second < 0x90;
  return true;
}

bool IsWholeUtf8Character(std::string_view text) {
  const auto [codePoint, length] = cp932::DecodeUtf8(text);
  return codePoint != cp932::kNoCharacter && length == text.size();
}

// Where a block of UTF-8 may be cut so that no character, nor a kana and the
// sound mark after it, is split: before its last whole character that is not
// a combining sound mark. Everything from there waits for the next block.
std::size_t SafeCut(std::string_view text) {
  // No sound mark composes with an ASCII character, but a mark's refusal
  // shows the character before it, which waits for it all the same.
  if (!text.empty() && IsAscii(static_cast<unsigned char>(text.back()))) return text.size() - 1;
  std::size_t cut = text.size();
  for (int characters = 0; cut > 0 && text.size() - cut <= ListTranscoder::kMaxHeldBytes / 2; ++characters) {
    std::size_t start = cut - 1;
    while (start > 0 && cut - start < 4 && IsContinuation(static_cast<unsigned char>(text[start]))) --start;
    const std::string_view character = text.substr(start, cut - start);
    const bool mark = character == "\xE3\x82\x99" || character == "\xE3\x82\x9A";
    if (mark || BeginsUtf8Character(character)) {
      cut = start;
      continue;
    }
    // A whole character waits for a sound mark that may follow. Broken bytes
    // never complete, and grouped from the end they may take in the bytes of
    // the character before them: they stay, to be refused where they stand.
    if (IsWholeUtf8Character(character)) cut = start;
    break;
  }
  return cut;
}

bool IsControl(char32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0); }

bool HoldsControl(std::string_view utf8) {
  while (!utf8.empty()) {
    const auto [codePoint, length] = cp932::DecodeUtf8(utf8);
    if (IsControl(codePoint)) return true;
    utf8.remove_prefix(length);
  }
  return false;
}

std::string EscapedBytes(std::string_view bytes) {
  return cp932::EscapedBytes(bytes, [](unsigned char) { return false; });
}

Detection Utf16Detection(std::string_view head) {
  if (StartsWith(head, kUtf16LittleEndianMark)) return {ListEncoding::Utf16LittleEndian, 2};
  if (StartsWith(head, kUtf16BigEndianMark)) return {ListEncoding::Utf16BigEndian, 2};
  // Without a mark: a list is mostly ASCII, whose zero byte comes first in
  // big-endian order.
  std::size_t zerosFirst = 0;
  std::size_t zerosSecond = 0;
  for (std::size_t i = 0; i + 1 < head.size(); i += 2) {
    zerosFirst += head[i] == '\0' ? 1 : 0;
    zerosSecond += head[i + 1] == '\0' ? 1 : 0;
  }
  return {zerosFirst > zerosSecond ? ListEncoding::Utf16BigEndian : ListEncoding::Utf16LittleEndian, 0};
}

// True when the record-looking date of ten characters ("1975/08/25") starts
// at `at` in UTF-16 of the byte order in which the zero byte of an ASCII
// character comes `zeroFirst` or after it.
bool Utf16DateAt(std::string_view head, std::size_t at, bool zeroFirst) {
  constexpr std::size_t kDateCharacters = 10;
  if (at + 2 * kDateCharacters > head.size()) return false;
  for (std::size_t k = 0; k < kDateCharacters; ++k) {
    const char zero = head[at + 2 * k + (zeroFirst ? 0 : 1)];
    const auto ascii = static_cast<unsigned char>(head[at + 2 * k + (zeroFirst ? 1 : 0)]);
    if (zero != '\0' || ascii == 0 || !IsAscii(ascii)) return false;
  }
  const char first = head[at + (zeroFirst ? 1 : 0)];
  return (first >= '0' && first <= '9') || first == '?';
}

// UTF-16 without a mark, as `iconv -t utf-16le` writes it: a line that starts
// as a record line does, every second byte of its date zero. No code page 932
// list has a date of that kind; the zeros' places give the byte order.
std::optional<ListEncoding> Utf16WithoutMark(std::string_view head) {
  if (std::memchr(head.data(), '\0', head.size()) == nullptr) return std::nullopt;
  for (std::size_t at = 0; at + 1 < head.size(); at += 2) {
    const bool first = at == 0;
    if ((first || (head[at - 2] == '\n' && head[at - 1] == '\0')) && Utf16DateAt(head, at, false)) {
      return ListEncoding::Utf16LittleEndian;
    }
    if ((first || (head[at - 2] == '\0' && head[at - 1] == '\n')) && Utf16DateAt(head, at, true)) {
      return ListEncoding::Utf16BigEndian;
    }
  }
  return std::nullopt;
}

}  // namespace

bool LooksLikeUtf8(std::string_view text, bool mayBeCut) {
  bool above7F = false;
  while (!text.empty()) {
    const std::size_t ascii = FirstAbove7F(text);
    text.remove_prefix(ascii);
    if (text.empty()) break;
    const auto [codePoint, length] = cp932::DecodeUtf8(text);
    if (codePoint == cp932::kNoCharacter) return mayBeCut && BeginsUtf8Character(text);
    above7F = true;
    text.remove_prefix(length);
  }
  return above7F;
}

namespace {

// A Shift-JIS text with kana or kanji is practically never valid UTF-8: the
// lead bytes of its hiragana, katakana and first-level kanji (0x81-0x9F) are
// UTF-8 continuation bytes, which cannot begin a character; its half-width
// katakana (0xA1-0xDF) stand alone where UTF-8 needs a continuation after
// 0xC2-0xDF; and its trail bytes (0x40-0xFC) fall mostly outside the 0x80-0xBF
// that every UTF-8 continuation must be. A few characters may pass by chance,
// a line of them does not.
Detection DetectedEncoding(std::string_view head, bool wholeList, EncodingChoice choice) {
  switch (choice) {
    case EncodingChoice::Cp932:
      return {};
    case EncodingChoice::Utf8:
      return {ListEncoding::Utf8, StartsWith(head, kUtf8Mark) ? kUtf8Mark.size() : 0};
    case EncodingChoice::Utf16:
      return Utf16Detection(head);
    case EncodingChoice::Auto:
      break;
  }
  if (StartsWith(head, kUtf8Mark)) return {ListEncoding::Utf8, kUtf8Mark.size()};
  if (StartsWith(head, kUtf16LittleEndianMark) || StartsWith(head, kUtf16BigEndianMark)) return Utf16Detection(head);
  if (const std::optional<ListEncoding> order = Utf16WithoutMark(head)) return {*order, 0};
  if (FirstAbove7F(head) == head.size()) return {.undecided = !wholeList};
  if (LooksLikeUtf8(head, !wholeList)) return {ListEncoding::Utf8, 0, true};
  return {};
}

}  // namespace

Detection DetectEncoding(std::string_view head, bool wholeList, EncodingChoice choice) {
  Detection detection = DetectedEncoding(head, wholeList, choice);
  detection.beginsAsDatabase = BeginsAsDatabase(head);
  return detection;
}

std::string ListInCodePage932(std::string list, const Detection& detection, const std::filesystem::path& name) {
  if (detection.encoding == ListEncoding::Cp932) return list;
  ListTranscoder transcoder(detection, name);
  std::string turned(list.size() + ListTranscoder::kMaxHeldBytes, '\0');
  turned.resize(transcoder.Transcode(list, true, turned.data()));
  return turned;
}

bool Utf8CarriesBack(std::string_view line) { return cp932::Utf8GivingBack(line).has_value(); }

ListTranscoder::ListTranscoder(const Detection& detection, std::filesystem::path path)
    : detection_(detection), path_(std::move(path)), markLeft_(detection.markBytes) {}

std::size_t ListTranscoder::Transcode(std::string_view raw, bool atEnd, char* out) {
  const std::size_t mark = std::min(markLeft_, raw.size());
  markLeft_ -= mark;
  raw.remove_prefix(mark);
  if (!brokenBytes_.empty()) return GatherBrokenUtf8(raw, atEnd);
  if (detection_.undecided) return Undecided(raw, atEnd, out);
  switch (detection_.encoding) {
    case ListEncoding::Cp932:
      break;
    case ListEncoding::Utf8:
      return EncodeUtf8(raw, atEnd, out);
    case ListEncoding::Utf16LittleEndian:
    case ListEncoding::Utf16BigEndian:
      return FromUtf16(raw, atEnd, out);
  }
  std::memcpy(out, raw.data(), raw.size());
  return raw.size();
}

// ASCII is the same in both encodings, so it passes as it is; the first byte
// above 0x7F decides, by what follows it in the block.
std::size_t ListTranscoder::Undecided(std::string_view raw, bool atEnd, char* out) {
  const std::size_t first = FirstAbove7F(raw);
  if (first < raw.size()) {
    detection_.undecided = false;
    if (LooksLikeUtf8(raw.substr(first), !atEnd)) {
      detection_.encoding = ListEncoding::Utf8;
      detection_.fromText = true;
      turnedUtf8_ = true;
      return EncodeUtf8(raw, atEnd, out);
    }
  }
  lineFeeds_ += LineFeedsIn(raw);
  std::memcpy(out, raw.data(), raw.size());
  return raw.size();
}

std::size_t ListTranscoder::EncodeUtf8(std::string_view utf8, bool atEnd, char* out) {
  // What waited from the block before is finished with the first bytes of
  // this one, up to where a character that is not a sound mark begins.
  std::size_t finishing = 0;
  std::string held;
  std::string_view rest = utf8;
  std::string unfinished;  // what of `held` cannot be turned yet, and the short block after it
  if (!heldUtf8_.empty()) {
    // Past a few bytes of these the text is refused anyway; the bound keeps
    // what comes out within kMaxHeldBytes of what went in.
    constexpr std::size_t kMostFinishing = 8;
    while (finishing < std::min(utf8.size(), kMostFinishing) &&
           (IsContinuation(static_cast<unsigned char>(utf8[finishing])) || IsSoundMarkAt(utf8.substr(finishing)))) {
      finishing += IsContinuation(static_cast<unsigned char>(utf8[finishing])) ? 1 : 3;
    }
    finishing = std::min(finishing, utf8.size());
    held = std::exchange(heldUtf8_, {});
    held.append(utf8.substr(0, finishing));
    const std::string_view after = utf8.substr(finishing);
    const bool markMayFollow = after.size() < 3 && std::string_view("\xE3\x82\x99").starts_with(after);
    rest = after;
    if ((finishing == utf8.size() || markMayFollow) && !atEnd) {
      if (held.size() + after.size() <= kMaxHeldBytes / 2) {
        held.append(after);
        heldUtf8_ = std::move(held);
        return 0;
      }
      // Too long to wait whole: what of it is finished is turned now, and the
      // character that may still be cut or take a mark waits with the block.
      const std::size_t cut = SafeCut(held);
      unfinished = held.substr(cut) + std::string(after);
      held.resize(cut);
      rest = unfinished;
    }
  }
  const std::size_t cut = atEnd ? rest.size() : SafeCut(rest);
  const std::string_view whole = rest.substr(0, cut);
  std::string waits(rest.substr(cut));
  std::string heldBytes;
  if (!held.empty()) {
    const cp932::Encoding first = cp932::Encode(held);
    if (first.problem == cp932::Problem::NotUtf8) {
      const std::string from = held.substr(first.faultOffset) + std::string(rest);
      return HoldBrokenUtf8(from, LineAt(held, first.faultOffset), atEnd);
    }
    if (first.problem != cp932::Problem::None) RefuseEncoding(held, first);
    lineFeeds_ += LineFeedsIn(held);
    heldBytes = first.bytes;
  }
  std::copy(heldBytes.begin(), heldBytes.end(), out);
  const cp932::Written body = cp932::EncodeTo(whole, out + heldBytes.size());
  if (body.problem == cp932::Problem::NotUtf8) {
    const std::uint64_t line = lineFeeds_ + body.lineFeeds + 1;
    return heldBytes.size() + body.size + HoldBrokenUtf8(rest.substr(body.faultOffset), line, atEnd);
  }
  if (body.problem != cp932::Problem::None) {
    RefuseEncoding(whole, {{}, body.problem, body.faultOffset, body.faultLength});
  }
  lineFeeds_ += body.lineFeeds;
  heldUtf8_ = std::move(waits);
  return heldBytes.size() + body.size;
}

std::uint64_t ListTranscoder::LineAt(std::string_view text, std::size_t offset) const {
  return lineFeeds_ + LineFeedsIn(text.substr(0, offset)) + 1;
}

// A few bytes from where UTF-8 breaks, within its line, show what stands
// there; they are gathered from the blocks that follow, so that the refusal
// says the same however the list was read.
std::size_t ListTranscoder::HoldBrokenUtf8(std::string_view from, std::uint64_t line, bool atEnd) {
  brokenBytes_.assign(from.substr(0, kBrokenBytesShown));
  brokenLine_ = line;
  return GatherBrokenUtf8({}, atEnd);
}

std::size_t ListTranscoder::GatherBrokenUtf8(std::string_view raw, bool atEnd) {
  brokenBytes_.append(raw.substr(0, kBrokenBytesShown - std::min(brokenBytes_.size(), kBrokenBytesShown)));
  const std::size_t lineEnd = brokenBytes_.find_first_of("\r\n");
  if (!atEnd && lineEnd == std::string::npos && brokenBytes_.size() < kBrokenBytesShown) return 0;
  const std::string shown = EscapedBytes(std::string_view(brokenBytes_).substr(0, lineEnd));
  throw ConvertError(detection_.fromText ? Msg::ListNotUtf8AfterAll : Msg::ListNotUtf8,
                     {.path = path_, .values = {{"line", std::to_string(brokenLine_)}, {"bytes", shown}}});
}

void ListTranscoder::RefuseEncoding(std::string_view utf8, const cp932::Encoding& encoding) const {
  std::string_view fault = utf8.substr(encoding.faultOffset, encoding.faultLength);
  // A sound mark that composes with nothing comes with the character before
  // it, which says nothing where that is a line end; its line is the mark's.
  const std::string line = std::to_string(LineAt(utf8, encoding.faultOffset + encoding.faultLength - 1));
  if (const auto [first, length] = cp932::DecodeUtf8(fault); IsControl(first) && fault.size() > length) {
    fault.remove_prefix(length);
  }
  if (cp932::DecodeUtf8(fault).first == kByteOrderMark) {
    throw ConvertError(Msg::ListStrayMark, {.path = path_, .values = {{"line", line}}});
  }
  if (HoldsControl(fault)) {
    throw ConvertError(Msg::ListControlNotInCodePage,
                       {.path = path_, .values = {{"line", line}, {"codePoints", cp932::CodePointsOf(fault)}}});
  }
  throw ConvertError(
      Msg::ListCharacterNotInCodePage,
      {.path = path_,
       .values = {{"line", line}, {"character", std::string(fault)}, {"codePoints", cp932::CodePointsOf(fault)}}});
}

// UTF-16 becomes UTF-8 first, so that code page 932 comes from the same
// contract as for UTF-8 lists.
std::size_t ListTranscoder::FromUtf16(std::string_view raw, bool atEnd, char* out) {
  const bool bigEndian = detection_.encoding == ListEncoding::Utf16BigEndian;
  std::string joined;
  std::string_view input = raw;
  if (!held_.empty()) {
    joined = held_;
    joined += input;
    input = joined;
  }
  utf8_.clear();
  std::size_t i = 0;
  const auto unitAt = [&](std::size_t at) {
    const auto first = static_cast<unsigned char>(input[at]);
    const auto second = static_cast<unsigned char>(input[at + 1]);
    return static_cast<char32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  };
  // A fault in the text before this one is told first, as when the list is
  // turned in other blocks; then the line is where the text so far ends.
  const auto refuse = [&](Msg step, std::vector<messages::Arg> values) {
    EncodeUtf8(utf8_, true, out);
    values.push_back({"line", std::to_string(lineFeeds_ + 1)});
    throw ConvertError(step, {.path = path_, .values = std::move(values)});
  };
  const auto refuseHalf = [&](char32_t unit) {
    char shown[16];
    std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(unit));
    refuse(Msg::ListNotUtf16, {{"unit", shown}});
  };
  for (; i + 1 < input.size(); i += 2) {
    char32_t codePoint = unitAt(i);
    if (codePoint >= 0xDC00 && codePoint < 0xE000) refuseHalf(codePoint);
    if (codePoint >= 0xD800 && codePoint < 0xDC00) {
      if (i + 3 >= input.size()) {
        if (atEnd) refuseHalf(codePoint);
        break;
      }
      const char32_t low = unitAt(i + 2);
      if (low < 0xDC00 || low >= 0xE000) refuseHalf(codePoint);
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    cp932::AppendUtf8(codePoint, utf8_);
  }
  if (atEnd && i < input.size()) refuse(Msg::ListUtf16OddLength, {});
  held_.assign(input.substr(i));
  return EncodeUtf8(utf8_, atEnd, out);
}

}  // namespace korvel
