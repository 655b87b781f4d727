#include "convert/files/output_file.h"

#include <cstring>
#include <string>
#include <system_error>

#include "convert/error.h"
#include "convert/files/given_paths.h"

namespace korvel {
namespace fs = std::filesystem;
using files::FileThatIsRead;
using files::IsDash;
using files::kMaxLinks;
using files::kWriteBufferBytes;
using messages::Msg;

OutputFile::OutputFile(const fs::path& path, const fs::path& input, bool dashIsStandardStream, Direct direct)
    : path_(path), input_(FileThatIsRead(input, dashIsStandardStream)), buffer_(kWriteBufferBytes) {
  if (IsDash(path, dashIsStandardStream)) {
    std::error_code error;
    file_.handle = platform::StandardOutput(error);
    if (error) ThrowSystemError(Msg::CannotCreateOutput, path, error);
  } else {
    // A device would take the bytes and leave no file behind.
    if (platform::IsDeviceName(path)) throw ConvertError(Msg::OutputIsDevice, {.path = path});
    OpenTarget(direct);
  }
}

bool OutputFile::WritesToTerminal() const { return !replacesTarget_ && platform::IsTerminal(file_.handle); }

// Follows links one by one, so that a dangling link leads to the file it
// names and an open descriptor anywhere on the way is taken as it is.
void OutputFile::OpenTarget(Direct direct) {
  target_ = path_;
  for (int links = 0;; ++links) {
    if (platform::NamesDescriptorNotOpenAtStart(target_))
      throw ConvertError(Msg::OutputDescriptorNotOpen, {.path = path_});
    file_.handle = platform::AlreadyOpen(target_);
    if (file_.handle.IsOpen()) {
      if (direct == Direct::LeftUnopened) file_.handle = {};
      return;
    }
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target_, error))) break;
    if (links == kMaxLinks) {
      ThrowSystemError(Msg::CannotCreateOutput, path_, std::make_error_code(std::errc::too_many_symbolic_link_levels));
    }
    const fs::path next = fs::read_symlink(target_, error);
    if (error) ThrowSystemError(Msg::CannotCreateOutput, path_, error);
    target_ = next.is_absolute() ? next : target_.parent_path() / next;
  }
  std::error_code error;
  const fs::file_status status = fs::status(target_, error);
  if (fs::is_directory(status))
    ThrowSystemError(Msg::CannotCreateOutput, path_, std::make_error_code(std::errc::is_a_directory));
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    if (direct == Direct::LeftUnopened) return;
    file_.handle = platform::OpenExistingForWriting(target_, error);
    if (error) ThrowSystemError(Msg::CannotCreateOutput, path_, error);
    return;
  }
  if (fs::exists(status) && !platform::MayWrite(target_)) throw ConvertError(Msg::OutputReadOnly, {.path = path_});
  targetExists_ = fs::exists(status);
  CreateUnfinishedBeside();
  if (targetExists_) {
    platform::TakeOwnerAndMode(file_, target_);
    namesOfTarget_ = platform::NameCount(target_);
  }
}

void OutputFile::CreateUnfinishedBeside() {
  std::error_code error;
  const std::u8string name = target_.filename().u8string();
  file_ = platform::CreateUnfinished(target_.parent_path(), std::string(name.begin(), name.end()),
                                     platform::Access::Shared, input_, error);
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
    ThrowSystemError(Msg::CannotCreateOutput, path_, error);
  }
  // The whole file system, not the folder: said of the output itself.
  if (error == std::errc::read_only_file_system) {
    ThrowSystemError(targetExists_ ? Msg::CannotReplaceOutput : Msg::CannotCreateOutput, path_, error);
  }
  if (error) {
    throw ConvertError(Msg::CannotCreateTemporary, {.path = path_, .folder = target_.parent_path(), .reason = error});
  }
  replacesTarget_ = true;
  if (!file_.name.empty()) cleanup_.RemoveOnInterrupt(file_.name);
}

OutputFile::~OutputFile() {
  if (replacesTarget_ && !committed_) platform::Discard(file_);
}

void OutputFile::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (buffered_ + bytes.size() > buffer_.size()) FlushBuffer();
  // Large writes, as gathered ones are, need no copy of their own.
  if (bytes.size() >= buffer_.size() / 2 && buffered_ == 0) {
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
  std::error_code error;
  platform::WriteAll(file_.handle, bytes, error);
  if (error) ThrowSystemError(Msg::CannotWriteOutput, path_, error);
}

void OutputFile::Commit() {
  FlushBuffer();
  if (replacesTarget_) {
    std::error_code error;
    // Only a regular file can be synced; a pipe or device has nothing to keep.
    platform::FlushToDisk(file_.handle, error);
    if (error) ThrowSystemError(Msg::CannotWriteOutput, path_, error);
    platform::Publish(file_, target_, error);
    if (error) ThrowSystemError(targetExists_ ? Msg::CannotReplaceOutput : Msg::CannotCreateOutput, path_, error);
    cleanup_.Forget();
  }
  committed_ = true;
}

}  // namespace korvel
