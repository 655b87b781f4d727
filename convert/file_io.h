#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/source_list.h"

namespace korvel {

// Where bytes of the database go: a file, or memory in tests.
class ByteSink {
 public:
  virtual void Write(std::string_view bytes) = 0;

 protected:
  ~ByteSink() = default;
};

// Reads a source list piece by piece, as a 640-byte line reader would cut it:
// each piece ends after a line feed, at the end of the file, or after
// kMaxPieceBytes bytes. Binary: CR and 0x1A are ordinary bytes. Reads go
// through one large buffer, so the cost per line is a memchr, not a call.
class LineReader {
 public:
  explicit LineReader(const std::string& path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next piece, valid until the following call; false at the end of the file.
  // Inline: it runs once a line, three times over the list.
  bool Next(std::string_view& piece) { return TakePiece(piece) || NextAfterRefill(piece); }

 private:
  // Takes a whole piece from the buffer; false when the buffer may end inside one.
  bool TakePiece(std::string_view& piece) {
    const std::size_t available = end_ - begin_;
    const std::size_t window = available < kMaxPieceBytes ? available : kMaxPieceBytes;
    const char* start = buffer_.data() + begin_;
    std::size_t length = window;
    if (const void* lineFeed = std::memchr(start, '\n', window)) {
      length = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - start) + 1;
    } else if (window < kMaxPieceBytes && !(atEof_ && window > 0)) {
      return false;
    }
    piece = std::string_view(start, length);
    begin_ += length;
    return true;
  }
  bool NextAfterRefill(std::string_view& piece);
  void Refill();

  std::string path_;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEof_ = false;
};

// The database file being written. Bytes go to a hidden temporary file in the
// target's folder, which replaces the target only in Commit(), after the last
// byte is on disk; until then an existing file of that name is untouched, and
// without Commit() the temporary file is removed again. A target that exists
// and is not a regular file (a device, a pipe) is written directly.
class OutputFile final : public ByteSink {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes) override;
  void Commit();

 private:
  void CreateTemporaryFile();
  void FlushBuffer();
  void WriteThrough(std::string_view bytes);
  void Discard() noexcept;

  std::string path_;         // as the user gave it, for messages
  std::string targetPath_;   // the file that Commit() replaces
  std::string writtenPath_;  // the temporary file, or path_ when written directly
  bool replacesTarget_ = false;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t buffered_ = 0;
  bool committed_ = false;
};

}  // namespace korvel
