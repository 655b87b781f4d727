#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "convert/cp932.h"
#include "convert/format/byte_sink.h"

// Which encoding a source list is in, and turning a UTF-8 or UTF-16 list into
// the code page 932 bytes that the line rules read. A code page 932 list is
// never touched: its bytes stay as they are.
namespace korvel {

enum class ListEncoding { Cp932, Utf8, Utf16LittleEndian, Utf16BigEndian };

// What the user asked for: Auto looks at the list itself.
enum class EncodingChoice { Auto, Cp932, Utf8, Utf16 };

// The byte-order mark of UTF-8, which a list or a contacts file may begin with.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The first block of a list that detection looks at.
inline constexpr std::size_t kDetectionBytes = std::size_t{64} * 1024;

struct Detection {
  ListEncoding encoding = ListEncoding::Cp932;
  std::size_t markBytes = 0;  // the byte-order mark at the start, dropped
  bool fromText = false;      // UTF-8 found by looking at the text, not told or marked
  // Auto, and the first block is ASCII only: the first byte above 0x7F decides.
  bool undecided = false;
  // The first block begins with a database header of ours (BeginsAsDatabase).
  bool beginsAsDatabase = false;
};

// The encoding of a list whose first block is `head` (`wholeList`: nothing
// follows it), as `choice` asks.
Detection DetectEncoding(std::string_view head, bool wholeList, EncodingChoice choice = EncodingChoice::Auto);

// True when `text` is valid UTF-8 and holds a byte above 0x7F; with
// `mayBeCut`, it may end inside a character (a block cut from a longer list).
bool LooksLikeUtf8(std::string_view text, bool mayBeCut);

// Turns the raw bytes of a list, block by block, into code page 932 through
// the one Unicode contract of convert/cp932.h. The mark is dropped; every other
// character, line ends included, stays in its place. A character that code
// page 932 cannot hold, broken UTF-8 or UTF-16 and an odd-length UTF-16 list
// are refused with the line (from 1) where they stand, as ConvertError.
class ListTranscoder {
 public:
  ListTranscoder(const Detection& detection, std::filesystem::path path);

  // At most this many bytes more than it was given come out of one Transcode:
  // the end of a character held back from the block before.
  static constexpr std::size_t kMaxHeldBytes = 32;

  // Writes the code page 932 of the `raw` bytes to `out` and returns how many
  // there are; `out` has room for raw.size() + kMaxHeldBytes. An unfinished
  // character at the end is held back for the next call; `atEnd` says that
  // none follows.
  std::size_t Transcode(std::string_view raw, bool atEnd, char* out);

  // The encoding read: for an undecided list, what its text has shown so far.
  const Detection& detection() const { return detection_; }
  // True when an undecided list turned out to be UTF-8 after its first block.
  bool TurnedUtf8() const { return turnedUtf8_; }

 private:
  std::size_t Undecided(std::string_view raw, bool atEnd, char* out);
  std::size_t FromUtf16(std::string_view raw, bool atEnd, char* out);
  std::size_t EncodeUtf8(std::string_view utf8, bool atEnd, char* out);
  std::size_t HoldBrokenUtf8(std::string_view from, std::uint64_t line, bool atEnd);
  std::size_t GatherBrokenUtf8(std::string_view raw, bool atEnd);
  [[noreturn]] void RefuseEncoding(std::string_view utf8, const cp932::Encoding& encoding) const;
  std::uint64_t LineAt(std::string_view text, std::size_t offset) const;

  Detection detection_;
  std::filesystem::path path_;
  std::size_t markLeft_;
  std::uint64_t lineFeeds_ = 0;  // in what has been turned so far
  std::string held_;             // raw UTF-16 bytes of an unfinished character
  std::string heldUtf8_;         // UTF-8 that waits for the rest of its character
  std::string utf8_;             // a UTF-16 block as UTF-8, on its way to code page 932
  bool turnedUtf8_ = false;
  // Where UTF-8 broke: the bytes from there that the refusal shows, and its line.
  static constexpr std::size_t kBrokenBytesShown = 4;
  std::string brokenBytes_;
  std::uint64_t brokenLine_ = 0;
};

// A whole list in memory, read as `detection` found it, as the line rules
// read it: code page 932 as it stands; UTF-8 and UTF-16 turned into it as a
// list file's first pass turns them, and refused as it refuses them (`name`
// is the list that the error names).
std::string ListInCodePage932(std::string list, const Detection& detection, const std::filesystem::path& name);

// The encoding of a list that pdb2tbl writes.
enum class WrittenEncoding { Cp932, Utf8 };

// True when `line` (code page 932) comes back as the same bytes from UTF-8
// (cp932::Utf8GivingBack).
bool Utf8CarriesBack(std::string_view line);

// Code page 932 written as UTF-8 into `out`; each Write a whole line.
class Utf8Sink final : public ByteSink {
 public:
  explicit Utf8Sink(ByteSink& out) : out_(out) {}
  void Write(std::string_view bytes) override { out_.Write(cp932::ToUtf8(bytes)); }

 private:
  ByteSink& out_;
};

}  // namespace korvel
