#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The content lines that vCard (RFC 6350, and 2.1 before it) and iCalendar
// (RFC 5545) share: "group.NAME;PARAM=VALUE:value", folded by a line break
// and a space or tab. Read from bytes in blocks cut anywhere; a value that
// nobody wants (a photo) is passed over without being held.
namespace korvel {

struct ContentLine {
  std::string_view group;   // "item1" of "item1.X-ABDATE", or empty
  std::string_view name;    // in capitals
  std::string_view params;  // ";TYPE=home;CHARSET=UTF-8" as written, or empty
  std::string_view value;   // unfolded; quoted-printable decoded where the parameters say so
  std::uint64_t line = 0;   // the physical line where it begins, from 1
  bool cut = false;         // longer than kMaxValueBytes: `value` holds only its start
};

class ContentLineHandler {
 public:
  // Whether the value of a line of this name is kept.
  virtual bool Wants(std::string_view name) = 0;
  // A whole line; a line whose value is not wanted comes with an empty value.
  virtual void Line(const ContentLine& line) = 0;

 protected:
  ~ContentLineHandler() = default;
};

// The value of parameter `name` (case-insensitive) in `params`, its quotes
// removed; a bare 2.1 parameter ("QUOTED-PRINTABLE") is its own value and the
// value of TYPE, ENCODING or CHARSET as the case may be.
std::optional<std::string_view> ParameterOf(std::string_view params, std::string_view name);

// `text` in capitals (ASCII only).
std::string UpperAscii(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// Two paths read the same lines: the plain one, a state for each part of a
// line, byte by byte where it must be; and the fast one, which takes a line
// that lies whole in the block, unfolded and not quoted-printable, as it
// stands in the block, with no copy of it. A line that is not so goes the
// plain way from where the fast one left it. Plain is there for the tests,
// which hold the fast path to it.
enum class LineScan { Fast, Plain };

class ContentLineReader {
 public:
  explicit ContentLineReader(ContentLineHandler& handler, LineScan scan = LineScan::Fast)
      : handler_(handler), fast_(scan == LineScan::Fast) {}

  static constexpr std::size_t kMaxValueBytes = std::size_t{64} * 1024;
  static constexpr std::size_t kMaxNameBytes = 4096;

  void Read(std::string_view bytes);
  // The end of the bytes: the last line is told.
  void Finish();
  // Physical lines begun so far.
  std::uint64_t Lines() const { return lines_; }

 private:
  enum class State { LineStart, Name, Value, Skip };

  void AtLineStart(std::string_view& bytes);
  bool TakeWholeLine(std::string_view& bytes);
  void TakeName(std::string_view& bytes);
  void TakeValue(std::string_view& bytes);
  void SkipValue(std::string_view& bytes);
  void NameEnds();
  void TakeHead(std::string_view head);
  void PhysicalLineEnds(State resume);
  void LogicalLineEnds();
  void Tell(std::string_view head, std::string_view value);
  std::string_view UpperName(std::string_view head) const;

  ContentLineHandler& handler_;
  bool fast_;
  State state_ = State::LineStart;
  State resume_ = State::Name;  // where a folded line goes on
  bool pending_ = false;        // a logical line has begun and may go on
  bool fresh_ = false;          // and nothing of it is read yet
  bool softBreak_ = false;      // the last physical line ended in quoted-printable's "="
  bool inQuotes_ = false;
  bool quotedPrintable_ = false;
  bool hasValue_ = false;  // the line had its ":"
  bool keeps_ = false;     // and its value is wanted
  bool cut_ = false;
  char last_ = 0;  // the last two bytes of a skipped physical line
  char beforeLast_ = 0;
  std::uint64_t lines_ = 0;
  std::uint64_t lineStart_ = 0;
  std::string name_;          // the name and parameters as written
  std::size_t paramsAt_ = 0;  // where in them the parameters begin
  std::size_t dot_ = 0;       // the group's dot, or npos
  std::size_t nameAt_ = 0;    // and the name alone
  bool nameIsUpper_ = false;  // in capitals as written, else in upperName_
  std::string upperName_;
  std::string value_;
  std::string decoded_;
};

}  // namespace korvel
