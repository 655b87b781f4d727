#include "convert/format/content_lines.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korvel {
namespace {

char UpperOf(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsEncodingWord(std::string_view word) {
  for (const std::string_view known : {"QUOTED-PRINTABLE", "BASE64", "8BIT", "7BIT", "B"}) {
    if (EqualsIgnoringCase(word, known)) return true;
  }
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char upper = UpperOf(c);
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return -1;
}

// Whether `params` may say quoted-printable: ParameterOf is asked only then.
bool MayBeQuotedPrintable(std::string_view params) {
  constexpr std::string_view kWord = "QUOTED-PRINTABLE";
  for (std::size_t at = 0; at + kWord.size() <= params.size(); ++at) {
    if (UpperOf(params[at]) == 'Q' && EqualsIgnoringCase(params.substr(at, kWord.size()), kWord)) return true;
  }
  return false;
}

// "=XX" as the byte; a "=" that is not followed by two hex digits stays.
void DecodeQuotedPrintable(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperOf(x) == UpperOf(y); });
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperOf);
  return upper;
}

std::optional<std::string_view> ParameterOf(std::string_view params, std::string_view name) {
  while (!params.empty()) {
    if (params.front() == ';') params.remove_prefix(1);
    // A quoted value may hold ";".
    std::size_t end = 0;
    for (bool quoted = false; end < params.size() && (quoted || params[end] != ';'); ++end) {
      if (params[end] == '"') quoted = !quoted;
    }
    std::string_view param = params.substr(0, end);
    params.remove_prefix(end);
    const std::size_t equals = param.find('=');
    std::string_view key = param.substr(0, equals);
    std::string_view value = equals == std::string_view::npos ? param : param.substr(equals + 1);
    if (equals == std::string_view::npos) key = IsEncodingWord(param) ? "ENCODING" : "TYPE";
    if (!EqualsIgnoringCase(key, name)) continue;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
  }
  return std::nullopt;
}

void ContentLineReader::Read(std::string_view bytes) {
  while (!bytes.empty()) {
    switch (state_) {
      case State::LineStart:
        AtLineStart(bytes);
        break;
      case State::Name:
        if (!fresh_ || !fast_ || !TakeWholeLine(bytes)) TakeName(bytes);
        fresh_ = false;
        break;
      case State::Value:
        TakeValue(bytes);
        break;
      case State::Skip:
        SkipValue(bytes);
        break;
    }
  }
}

void ContentLineReader::Finish() {
  if (state_ != State::LineStart) pending_ = true;
  if (!value_.empty() && value_.back() == '\r') value_.pop_back();
  if (pending_) LogicalLineEnds();
  state_ = State::LineStart;
}

// A space or tab continues the line before (folding), as does any line after
// quoted-printable's soft break; anything else begins a new one.
void ContentLineReader::AtLineStart(std::string_view& bytes) {
  ++lines_;
  if (pending_ && softBreak_) {
    softBreak_ = false;
    state_ = resume_;
    return;
  }
  if (pending_ && (bytes.front() == ' ' || bytes.front() == '\t')) {
    bytes.remove_prefix(1);
    state_ = resume_;
    return;
  }
  if (pending_) LogicalLineEnds();
  pending_ = true;
  fresh_ = true;
  lineStart_ = lines_;
  name_.clear();
  value_.clear();
  hasValue_ = false;
  keeps_ = false;
  cut_ = false;
  inQuotes_ = false;
  quotedPrintable_ = false;
  state_ = State::Name;
}

// The fast path, at the first byte of a line: a line whose name ends in the
// block is taken from the block; when the line, too, ends there, not folded
// (the byte after its line feed is in the block, and no space or tab) and not
// quoted-printable, nor longer than a value that is kept, it is told from the
// block at once. Otherwise the plain path goes on after the name's ":". A
// name with a quote or a line feed before any ":" is left to the plain path
// whole.
bool ContentLineReader::TakeWholeLine(std::string_view& bytes) {
  // One test a byte for the three that end the look.
  static constexpr auto kStops = [] {
    std::array<bool, 256> stops{};
    stops[':'] = stops['"'] = stops['\n'] = true;
    return stops;
  }();
  std::size_t colon = 0;
  while (colon < bytes.size() && !kStops[static_cast<unsigned char>(bytes[colon])]) ++colon;
  if (colon == bytes.size() || bytes[colon] != ':' || colon > kMaxNameBytes) return false;
  const std::string_view head = bytes.substr(0, colon);
  TakeHead(head);
  const std::size_t valueAt = colon + 1;
  const void* found = std::memchr(bytes.data() + valueAt, '\n', bytes.size() - valueAt);
  const std::size_t end =
      found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) : bytes.size();
  std::string_view value = bytes.substr(valueAt, end - valueAt);
  const bool whole = found != nullptr && end + 1 < bytes.size() && bytes[end + 1] != ' ' && bytes[end + 1] != '\t';
  if (!whole || quotedPrintable_ || (keeps_ && value.size() >= kMaxValueBytes)) {
    name_.assign(head);
    bytes.remove_prefix(valueAt);
    state_ = keeps_ ? State::Value : State::Skip;
    last_ = beforeLast_ = 0;
    return true;
  }
  if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
  bytes.remove_prefix(end + 1);
  pending_ = false;
  state_ = State::LineStart;
  cut_ = false;
  Tell(head, keeps_ ? value : std::string_view());
  return true;
}

void ContentLineReader::TakeName(std::string_view& bytes) {
  std::size_t i = 0;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n') break;
    if (c == '"') inQuotes_ = !inQuotes_;
    if (c == ':' && !inQuotes_) break;
  }
  name_.append(bytes.substr(0, i));
  const bool ended = i < bytes.size();
  const bool lineFeed = ended && bytes[i] == '\n';
  bytes.remove_prefix(ended ? i + 1 : i);
  // No name is this long, however the blocks cut it: the line is taken for
  // what it is, something else.
  if (name_.size() > kMaxNameBytes) {
    name_.clear();
    if (lineFeed) return PhysicalLineEnds(State::Skip);
    state_ = State::Skip;
    last_ = beforeLast_ = 0;
    return;
  }
  if (!ended) return;
  if (lineFeed) {
    if (!name_.empty() && name_.back() == '\r') name_.pop_back();
    PhysicalLineEnds(State::Name);
    return;
  }
  NameEnds();
}

void ContentLineReader::NameEnds() {
  TakeHead(name_);
  state_ = keeps_ ? State::Value : State::Skip;
  last_ = beforeLast_ = 0;
}

// The name is known ("group.NAME;params"): whether its value is kept, and how
// it is encoded. Its capitals go into a buffer of their own, which a run of
// lines reuses.
void ContentLineReader::TakeHead(std::string_view head) {
  hasValue_ = true;
  // One look finds the parameters' ";", the group's last "." before it, and
  // whether the name after that is in capitals, as it mostly is: then it is
  // not copied.
  dot_ = std::string_view::npos;
  nameAt_ = 0;
  nameIsUpper_ = true;
  std::size_t at = 0;
  for (; at < head.size() && head[at] != ';'; ++at) {
    const char c = head[at];
    if (c == '.') {
      dot_ = at;
      nameAt_ = at + 1;
      nameIsUpper_ = true;
    } else if (c >= 'a' && c <= 'z') {
      nameIsUpper_ = false;
    }
  }
  paramsAt_ = at;
  const std::string_view bare = head.substr(nameAt_, paramsAt_ - nameAt_);
  if (!nameIsUpper_) {
    upperName_.assign(bare);
    std::transform(upperName_.begin(), upperName_.end(), upperName_.begin(), UpperOf);
  }
  const std::string_view params = head.substr(paramsAt_);
  const auto encoding = MayBeQuotedPrintable(params) ? ParameterOf(params, "ENCODING") : std::nullopt;
  quotedPrintable_ = encoding && EqualsIgnoringCase(*encoding, "QUOTED-PRINTABLE");
  keeps_ = handler_.Wants(UpperName(head));
}

std::string_view ContentLineReader::UpperName(std::string_view head) const {
  return nameIsUpper_ ? head.substr(nameAt_, paramsAt_ - nameAt_) : std::string_view(upperName_);
}

void ContentLineReader::TakeValue(std::string_view& bytes) {
  const void* found = std::memchr(bytes.data(), '\n', bytes.size());
  const std::size_t end =
      found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) : bytes.size();
  const std::size_t room = kMaxValueBytes - std::min(value_.size(), kMaxValueBytes);
  if (end > room) cut_ = true;
  value_.append(bytes.substr(0, std::min(end, room)));
  if (!found) {
    bytes = {};
    return;
  }
  bytes.remove_prefix(end + 1);
  if (!value_.empty() && value_.back() == '\r') value_.pop_back();
  if (quotedPrintable_ && !value_.empty() && value_.back() == '=') {
    value_.pop_back();
    softBreak_ = true;
  }
  PhysicalLineEnds(State::Value);
}

// A value nobody wants goes by a line at a time; its folded lines (a
// photo's, mostly) are passed over here, without a turn through the states.
void ContentLineReader::SkipValue(std::string_view& bytes) {
  for (;;) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    const std::size_t end =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) : bytes.size();
    if (end >= 2) {
      beforeLast_ = bytes[end - 2];
      last_ = bytes[end - 1];
    } else if (end == 1) {
      beforeLast_ = last_;
      last_ = bytes[0];
    }
    if (!found) {
      bytes = {};
      return;
    }
    bytes.remove_prefix(end + 1);
    softBreak_ = quotedPrintable_ && (last_ == '=' || (last_ == '\r' && beforeLast_ == '='));
    last_ = beforeLast_ = 0;
    if (softBreak_ || bytes.empty() || (bytes.front() != ' ' && bytes.front() != '\t')) break;
    ++lines_;
    bytes.remove_prefix(1);
  }
  PhysicalLineEnds(State::Skip);
}

void ContentLineReader::PhysicalLineEnds(State resume) {
  resume_ = resume;
  state_ = State::LineStart;
}

void ContentLineReader::LogicalLineEnds() {
  pending_ = false;
  softBreak_ = false;
  if (!hasValue_) return;  // a blank line, or one with no ":"
  if (!keeps_) return Tell(name_, {});
  if (!quotedPrintable_) return Tell(name_, value_);
  DecodeQuotedPrintable(value_, decoded_);
  Tell(name_, decoded_);
}

// Tells the line of `head` ("group.NAME;params", as TakeHead took it apart).
void ContentLineReader::Tell(std::string_view head, std::string_view value) {
  ContentLine line;
  line.group = dot_ == std::string_view::npos ? std::string_view() : head.substr(0, dot_);
  line.name = UpperName(head);
  line.params = head.substr(paramsAt_);
  line.value = value;
  line.line = lineStart_;
  line.cut = cut_;
  handler_.Line(line);
}

}  // namespace korvel
