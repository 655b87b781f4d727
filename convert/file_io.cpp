#include "convert/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "convert/error.h"
#include "convert/source_list.h"

namespace korvel {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kReadBufferBytes = 256 * 1024;
constexpr std::size_t kWriteBufferBytes = 64 * 1024;

std::string CannotRead(const std::string& path) {
  return "cannot read the source list " + Quoted(path);
}

std::string CannotCreate(const std::string& path) {
  return "cannot create the output file " + Quoted(path);
}

std::string CannotWrite(const std::string& path) {
  return "cannot write the output file " + Quoted(path);
}

// A link is followed, so that its target is replaced and the link stays.
fs::path ResolvedTarget(const std::string& path) {
  std::error_code error;
  if (fs::is_symlink(path, error)) {
    fs::path target = fs::weakly_canonical(path, error);
    if (!error) return target;
  }
  return fs::path(path);
}

std::string TemporaryNameBeside(const fs::path& target, unsigned attempt) {
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, ".korvel-%08x-%u.tmp", std::random_device{}(), attempt);
  const fs::path folder = target.parent_path();
  return (folder.empty() ? fs::path(suffix) : folder / suffix).string();
}

}  // namespace

LineReader::LineReader(const std::string& path) : path_(path), buffer_(kReadBufferBytes) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) ThrowSystemError("cannot open the source list " + Quoted(path), errno);
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

LineReader::~LineReader() {
  if (file_) std::fclose(file_);
}

bool LineReader::Refill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (!atEof_ && end_ < buffer_.size()) {
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    end_ += got;
    if (got == 0) {
      if (std::ferror(file_)) ThrowSystemError(CannotRead(path_), errno);
      atEof_ = true;
    } else {
      return true;
    }
  }
  return false;
}

bool LineReader::Next(std::string_view& piece) {
  for (;;) {
    const std::size_t available = end_ - begin_;
    const std::size_t window = available < kMaxPieceBytes ? available : kMaxPieceBytes;
    const char* start = buffer_.data() + begin_;
    const void* lineFeed = std::memchr(start, '\n', window);
    std::size_t length = 0;
    if (lineFeed) {
      length = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - start) + 1;
    } else if (window == kMaxPieceBytes || (atEof_ && window > 0)) {
      length = window;
    } else if (atEof_) {
      return false;
    } else {
      Refill();
      continue;
    }
    piece = std::string_view(start, length);
    begin_ += length;
    return true;
  }
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  buffer_.reserve(kWriteBufferBytes);
  const fs::path target = ResolvedTarget(path);
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (fs::is_directory(status)) ThrowSystemError(CannotCreate(path), EISDIR);
  replacesTarget_ = !fs::exists(status) || fs::is_regular_file(status);
  if (replacesTarget_) {
    targetPath_ = target.string();
    CreateTemporaryFile();
    if (fs::exists(status)) fs::permissions(writtenPath_, status.permissions(), error);
  } else {
    writtenPath_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) ThrowSystemError(CannotCreate(path), errno);
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

void OutputFile::CreateTemporaryFile() {
  for (unsigned attempt = 0;; ++attempt) {
    writtenPath_ = TemporaryNameBeside(targetPath_, attempt);
    file_ = std::fopen(writtenPath_.c_str(), "wbx");
    if (file_) return;
    if (errno != EEXIST || attempt >= 100) ThrowSystemError(CannotCreate(path_), errno);
  }
}

OutputFile::~OutputFile() {
  if (!committed_) Discard();
}

void OutputFile::Discard() noexcept {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (replacesTarget_) std::remove(writtenPath_.c_str());
}

void OutputFile::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kWriteBufferBytes) FlushBuffer();
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void OutputFile::FlushBuffer() {
  if (buffer_.empty()) return;
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    ThrowSystemError(CannotWrite(path_), errno);
  }
  buffer_.clear();
}

void OutputFile::Commit() {
  FlushBuffer();
  if (std::fflush(file_) != 0) ThrowSystemError(CannotWrite(path_), errno);
  // Only a regular file can be synced; a pipe or device has nothing to keep.
  if (replacesTarget_ && ::fsync(::fileno(file_)) != 0) ThrowSystemError(CannotWrite(path_), errno);
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) {
    const int reason = errno;
    Discard();
    ThrowSystemError(CannotWrite(path_), reason);
  }
  if (replacesTarget_ && std::rename(writtenPath_.c_str(), targetPath_.c_str()) != 0) {
    const int reason = errno;
    Discard();
    ThrowSystemError("cannot replace the output file " + Quoted(path_), reason);
  }
  committed_ = true;
}

}  // namespace korvel
