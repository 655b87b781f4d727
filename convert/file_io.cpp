/*
 * Reads a source list and writes an output file, each through one buffer of its own with stdio's
 * buffering turned off. On the reading side, Refill() keeps the unfinished end of one read in
 * front of the next, so that a piece is always contiguous. On the writing side, the constructor
 * decides between a temporary file and direct writing, Write() gathers bytes, and Commit() must
 * come last to put the temporary file in the target's place. An OutputFile destroyed before that
 * discards what it wrote to the temporary file.
 */
#include "convert/file_io.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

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

// Reads of 64 KiB at offsets that are multiples of it measured fastest: larger
// ones overflow the cache, and unaligned ones copy across an extra page.
constexpr std::size_t kReadBytes = std::size_t{64} * 1024;
// Room before the read area for the unfinished end of the previous read, which
// is less than one piece.
constexpr std::size_t kCarryBytes = 1024;
// TakePiece() succeeds whenever kMaxPieceBytes are available, so what is left at a refill is
// shorter than that and fits in this room.
static_assert(kCarryBytes >= kMaxPieceBytes);
constexpr std::size_t kWriteBufferBytes = std::size_t{64} * 1024;

std::string CannotRead(const std::string& path) { return "cannot read the source list " + Quoted(path); }

std::string CannotCreate(const std::string& path) { return "cannot create the output file " + Quoted(path); }

std::string CannotWrite(const std::string& path) { return "cannot write the output file " + Quoted(path); }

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
  // The longest result is 31 characters and the final null, with ten digits for the attempt. The
  // name lies in the target's folder so that the later rename stays within one file system.
  std::snprintf(suffix, sizeof suffix, ".korvel-%08x-%u.tmp", std::random_device{}(), attempt);
  const fs::path folder = target.parent_path();
  return (folder.empty() ? fs::path(suffix) : folder / suffix).string();
}

}  // namespace

LineReader::LineReader(const std::string& path) : path_(path), buffer_(kCarryBytes + kReadBytes) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) ThrowSystemError("cannot open the source list " + Quoted(path), errno);
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

LineReader::~LineReader() {
  if (file_) std::fclose(file_);
}

void LineReader::Refill() {
  const std::size_t carried = end_ - begin_;
  // New bytes always land at kCarryBytes, and the rest is moved to end just there: 100 bytes left
  // over go to offsets 924 to 1023. The ranges may overlap, hence memmove.
  std::memmove(buffer_.data() + kCarryBytes - carried, buffer_.data() + begin_, carried);
  begin_ = kCarryBytes - carried;
  end_ = kCarryBytes;
  const std::size_t got = std::fread(buffer_.data() + kCarryBytes, 1, kReadBytes, file_);
  end_ += got;
  // A list whose size is an exact multiple of kReadBytes fills its last read; the end then shows
  // only at the next refill, which gets nothing.
  if (got < kReadBytes) {
    if (std::ferror(file_)) ThrowSystemError(CannotRead(path_), errno);
    atEof_ = std::feof(file_) != 0;
  }
}

bool LineReader::NextAfterRefill(std::string_view& piece) {
  for (;;) {
    // Tried before atEof_ is looked at, so that a last line without a line feed is still handed
    // out after the final refill.
    if (TakePiece(piece)) return true;
    if (atEof_) return false;
    Refill();
  }
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  buffer_.resize(kWriteBufferBytes);
  const fs::path target = ResolvedTarget(path);
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (fs::is_directory(status)) ThrowSystemError(CannotCreate(path), EISDIR);
  replacesTarget_ = !fs::exists(status) || fs::is_regular_file(status);
  if (replacesTarget_) {
    targetPath_ = target.string();
    CreateTemporaryFile();
    // The rename puts a new file in the target's place, so the old permissions are copied to it
    // beforehand.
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
    // The "x" makes opening fail if the name is taken, so a file already there is not truncated;
    // the next attempt number gives another name.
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
  // Commit() may already have discarded when the destructor does so again; the null pointer
  // prevents a second fclose.
  file_ = nullptr;
  if (replacesTarget_) std::remove(writtenPath_.c_str());
}

void OutputFile::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  // Earlier bytes go out first, which keeps the order. With 60000 buffered, 10000 more would
  // exceed 65536, so the buffer is flushed and then holds just the 10000.
  if (buffered_ + bytes.size() > buffer_.size()) FlushBuffer();
  if (bytes.size() > buffer_.size()) {
    WriteThrough(bytes);
    return;
  }
  std::memcpy(buffer_.data() + buffered_, bytes.data(), bytes.size());
  buffered_ += bytes.size();
}

void OutputFile::FlushBuffer() {
  WriteThrough(std::string_view(buffer_.data(), buffered_));
  buffered_ = 0;
}

void OutputFile::WriteThrough(std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    ThrowSystemError(CannotWrite(path_), errno);
  }
}

void OutputFile::Commit() {
  FlushBuffer();
  if (std::fflush(file_) != 0) ThrowSystemError(CannotWrite(path_), errno);
    // Only a regular file can be synced; a pipe or device has nothing to keep.
#ifdef _WIN32
  if (replacesTarget_ && ::_commit(::_fileno(file_)) != 0) ThrowSystemError(CannotWrite(path_), errno);
#else
  if (replacesTarget_ && ::fsync(::fileno(file_)) != 0) ThrowSystemError(CannotWrite(path_), errno);
#endif
  std::FILE* file = file_;
  // fclose ends the stream even when it fails, so file_ is cleared first and Discard() can't close
  // it again.
  file_ = nullptr;
  if (std::fclose(file) != 0) {
    // Saved because the calls in Discard() may change errno.
    const int reason = errno;
    Discard();
    ThrowSystemError(CannotWrite(path_), reason);
  }
  // std::filesystem::rename, unlike std::rename, replaces an existing file on Windows too.
  std::error_code renameError;
  if (replacesTarget_) fs::rename(writtenPath_, targetPath_, renameError);
  if (renameError) {
    Discard();
    throw ConvertError("cannot replace the output file " + Quoted(path_) + ": " + renameError.message());
  }
  committed_ = true;
}

}  // namespace korvel
