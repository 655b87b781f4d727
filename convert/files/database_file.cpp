#include "convert/files/database_file.h"

#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "convert/error.h"
#include "convert/files/given_paths.h"
#include "convert/format/byte_sink.h"
#include "convert/messages/pdb_faults.h"

namespace korvel {
namespace fs = std::filesystem;
using files::IsDash;
using files::kReadBytes;
using files::LeadsToDescriptorNotOpenAtStart;
using messages::Msg;

namespace {

// A regular database file read front to back: what the reader takes lies in
// one buffer, which grows only to the largest piece taken (the record list).
class DatabaseStream {
 public:
  DatabaseStream(const platform::FileHandle& file, const fs::path& path)
      : file_(file), path_(path), buffer_(kMostTakenAtOnce + kReadBytes) {}

  std::string_view operator()(std::size_t count) {
    if (end_ - begin_ < count) Fill(count);
    const std::string_view taken(buffer_.data() + begin_, count);
    begin_ += count;
    return taken;
  }

 private:
  void Fill(std::size_t count) {
    const std::size_t kept = end_ - begin_;
    if (buffer_.size() < count + kReadBytes) Grow(count + kReadBytes);
    std::memmove(buffer_.data(), buffer_.data() + begin_, kept);
    begin_ = 0;
    end_ = kept;
    while (end_ < count) {
      std::error_code error;
      const std::size_t got = platform::Read(file_, buffer_.data() + end_, buffer_.size() - end_, error);
      if (error) ThrowSystemError(Msg::CannotReadDatabase, path_, error);
      if (got == 0) throw ConvertError(Msg::DatabaseChanged, {.path = path_});
      end_ += got;
    }
  }

  void Grow(std::size_t size) {
    ByteBuffer grown(size);
    std::memcpy(grown.data() + begin_, buffer_.data() + begin_, end_ - begin_);
    buffer_ = std::move(grown);
  }

  const platform::FileHandle& file_;
  const fs::path& path_;
  ByteBuffer buffer_;  // each reading fills it from the file before it is read
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

DatabaseFile::DatabaseFile(const fs::path& path, bool dashIsStandardInput) : path_(path) {
  std::error_code error;
  const bool standardInput = IsDash(path_, dashIsStandardInput);
  if (!standardInput && LeadsToDescriptorNotOpenAtStart(path_))
    throw ConvertError(Msg::DatabaseDescriptorNotOpen, {.path = path_});
  file_ = standardInput ? platform::StandardInput(error) : platform::OpenForReading(path_, error);
  if (error) ThrowSystemError(Msg::CannotOpenDatabase, path_, error);
  // Standard input is read from where it stands, once, even when it is a file.
  if (!standardInput) size_ = platform::RegularFileSize(file_);
}

PdbSummary DatabaseFile::Read(const RecordVisitor& visit) {
  if (size_) {
    stampBeforeReading_ = platform::StampOf(file_);
    std::error_code error;
    platform::Rewind(file_, error);
    if (error) ThrowSystemError(Msg::CannotReadDatabase, path_, error);
    DatabaseStream stream(file_, path_);
    return NamingTheFile(path_, [&] { return ReadPdb(stream, *size_, visit); });
  }
  if (!whole_) {
    // One chunk past the limit is enough to know the file is too large.
    std::string bytes;
    std::vector<char> chunk(kReadBytes);
    while (bytes.size() <= kMaxPdbFileBytes) {
      std::error_code error;
      const std::size_t got = platform::Read(file_, chunk.data(), chunk.size(), error);
      if (error) ThrowSystemError(Msg::CannotReadDatabase, path_, error);
      if (got == 0) break;
      bytes.append(chunk.data(), got);
    }
    whole_ = std::move(bytes);
  }
  DatabaseBytes bytes(*whole_);
  return NamingTheFile(path_, [&] { return ReadPdb(bytes, whole_->size(), visit); });
}

// What is held in memory cannot change; a file that another program
// writes meanwhile shows it in its stamp.
void DatabaseFile::RefuseIfChangedSince(const PdbSummary& read) {
  if (!size_) return;
  const std::optional<platform::FileStamp> now = platform::StampOf(file_);
  if (now && stampBeforeReading_ && now->SameAs(*stampBeforeReading_) && !now->recent) return;
  bool same = false;
  try {
    same = ReadTheSame(Read([](const PdbSummary&, std::size_t, std::span<const PdbRecord>) {}), read);
  } catch (const PdbFormatError&) {
    // A file that was read whole a moment ago and is damaged now was written meanwhile.
  }
  if (!same) throw ConvertError(Msg::DatabaseChanged, {.path = path_});
}

}  // namespace korvel
