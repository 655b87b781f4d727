#include "convert/format/content_lines.h"

#include <algorithm>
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
        TakeName(bytes);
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

void ContentLineReader::TakeName(std::string_view& bytes) {
  std::size_t i = 0;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n') break;
    if (c == '"') inQuotes_ = !inQuotes_;
    if (c == ':' && !inQuotes_) break;
  }
  name_.append(bytes.substr(0, i));
  if (i == bytes.size()) {
    bytes = {};
    // No name is this long: the line is taken for what it is, something else.
    if (name_.size() > kMaxNameBytes) {
      name_.clear();
      state_ = State::Skip;
    }
    return;
  }
  const bool lineFeed = bytes[i] == '\n';
  bytes.remove_prefix(i + 1);
  if (lineFeed) {
    if (!name_.empty() && name_.back() == '\r') name_.pop_back();
    PhysicalLineEnds(State::Name);
    return;
  }
  NameEnds();
}

// The name is known: whether its value is kept, and how it is encoded. Its
// capitals go into a buffer of their own, which a run of lines reuses.
void ContentLineReader::NameEnds() {
  hasValue_ = true;
  const std::size_t paramsAt = std::min(name_.find(';'), name_.size());
  const std::string_view head = std::string_view(name_).substr(0, paramsAt);
  const std::size_t dot = head.rfind('.');
  const std::string_view bare = dot == std::string_view::npos ? head : head.substr(dot + 1);
  upperName_.assign(bare);
  std::transform(upperName_.begin(), upperName_.end(), upperName_.begin(), UpperOf);
  const auto encoding =
      paramsAt < name_.size() ? ParameterOf(std::string_view(name_).substr(paramsAt), "ENCODING") : std::nullopt;
  quotedPrintable_ = encoding && EqualsIgnoringCase(*encoding, "QUOTED-PRINTABLE");
  keeps_ = handler_.Wants(upperName_);
  state_ = keeps_ ? State::Value : State::Skip;
  last_ = beforeLast_ = 0;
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
  const std::size_t paramsAt = std::min(name_.find(';'), name_.size());
  const std::string_view head = std::string_view(name_).substr(0, paramsAt);
  const std::size_t dot = head.rfind('.');
  ContentLine line;
  line.group = dot == std::string_view::npos ? std::string_view() : head.substr(0, dot);
  line.name = upperName_;
  line.params = std::string_view(name_).substr(paramsAt);
  line.line = lineStart_;
  line.cut = cut_;
  if (!keeps_) {
    line.value = {};
  } else if (quotedPrintable_) {
    DecodeQuotedPrintable(value_, decoded_);
    line.value = decoded_;
  } else {
    line.value = value_;
  }
  handler_.Line(line);
}

}  // namespace korvel
