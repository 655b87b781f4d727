#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  bool Next(std::string_view& piece);

 private:
  bool Refill();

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
  void Discard() noexcept;

  std::string path_;        // as the user gave it, for messages
  std::string targetPath_;  // the file that Commit() replaces
  std::string writtenPath_;  // the temporary file, or path_ when written directly
  bool replacesTarget_ = false;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  bool committed_ = false;
};

}  // namespace korvel
