// The system operations on Windows, through the C runtime's descriptors: a
// plain first version that behaves as the portable code did (a hidden named
// unfinished file, renamed over the target), removed again on a console break.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>

#include "convert/platform.h"

namespace korvel::platform {
namespace fs = std::filesystem;
namespace {

// Must run right after the failing call, before another runtime call can overwrite errno. The
// generic category also steers SystemReason to error.message() instead of the Windows message
// table.
std::error_code LastError() { return {errno, std::generic_category()}; }

int Fd(const FileHandle& file) { return static_cast<int>(file.native()); }

// Copies the descriptor so that closing the returned handle leaves the process's own 0 or 1 open.
FileHandle Duplicate(int fd, std::error_code& error) {
  const int copy = ::_dup(fd);
  if (copy < 0) error = LastError();
  // In text mode the runtime would turn "\n" into "\r\n" on output, and drop "\r" and stop at
  // Ctrl+Z on input.
  if (copy >= 0) ::_setmode(copy, _O_BINARY);
  return FileHandle(copy);
}

fs::path HiddenNameIn(const fs::path& folder, unsigned attempt) {
  // The longest name needs 32 bytes: 8 for the prefix, 8 hex digits, a dash, up to 10 digits, 4
  // for the suffix and the terminator.
  char name[40];
  std::snprintf(name, sizeof name, ".korvel-%08x-%u.tmp", std::random_device{}(), attempt);
  return folder.empty() ? fs::path(name) : folder / name;
}

std::string Utf8(const wchar_t* text, int length) {
  // The first call only measures, the second fills the string. A length of 0 makes the measuring
  // call return 0, which ends as an empty string.
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

}  // namespace

// Resetting to kNone makes a second call do nothing, which Discard relies on after Publish has
// closed the handle.
void FileHandle::Close() noexcept {
  if (native_ != kNone) ::_close(static_cast<int>(native_));
  native_ = kNone;
}

FileKind KindOf(const FileHandle& file) {
  struct _stat64 status {};
  if (::_fstat64(Fd(file), &status) != 0) return FileKind::Other;
  if ((status.st_mode & _S_IFMT) == _S_IFREG) return FileKind::Regular;
  if ((status.st_mode & _S_IFMT) == _S_IFDIR) return FileKind::Directory;
  if ((status.st_mode & _S_IFMT) == _S_IFIFO) return FileKind::Pipe;
  return FileKind::Other;
}

FileHandle OpenForReading(const fs::path& path, std::error_code& error) {
  const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) error = LastError();
  return FileHandle(fd);
}

FileHandle OpenExistingForWriting(const fs::path& path, std::error_code& error) {
  const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) error = LastError();
  return FileHandle(fd);
}

FileHandle StandardInput(std::error_code& error) { return Duplicate(0, error); }

FileHandle StandardOutput(std::error_code& error) { return Duplicate(1, error); }

FileHandle AlreadyOpen(const fs::path&) { return {}; }

// One call may return fewer bytes than asked for. At the end of the file it returns 0 and leaves
// `error` untouched, so only `error` tells that from a failure.
std::size_t Read(const FileHandle& file, char* buffer, std::size_t size, std::error_code& error) {
  const int got = ::_read(Fd(file), buffer, static_cast<unsigned>(size));
  if (got < 0) {
    error = LastError();
    return 0;
  }
  return static_cast<std::size_t>(got);
}

void Rewind(const FileHandle& file, std::error_code& error) {
  if (::_lseeki64(Fd(file), 0, SEEK_SET) != 0) error = LastError();
}

void WriteAll(const FileHandle& file, std::string_view bytes, std::error_code& error) {
  while (!bytes.empty()) {
    // _write reports its count as an int, so a chunk has to stay below 2 GiB: 2.5 GiB go out as 1,
    // 1 and 0.5. After a partial write the loop resumes behind the bytes already taken.
    const unsigned chunk = bytes.size() > (1U << 30) ? (1U << 30) : static_cast<unsigned>(bytes.size());
    const int put = ::_write(Fd(file), bytes.data(), chunk);
    if (put < 0) {
      error = LastError();
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void FlushToDisk(const FileHandle& file, std::error_code& error) {
  if (::_commit(Fd(file)) != 0) error = LastError();
}

// Access does not apply: a new file takes the folder's permissions.
UnfinishedFile CreateUnfinished(const fs::path& folder, Access, std::error_code& error) {
  const int mode = _S_IREAD | _S_IWRITE;
  for (unsigned attempt = 0;; ++attempt) {
    fs::path name = HiddenNameIn(folder, attempt);
    // _O_EXCL makes the check and the creation one step, so a file that already has this name is
    // never opened or truncated.
    const int fd = ::_wopen(name.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT, mode);
    if (fd >= 0) return {FileHandle(fd), std::move(name)};
    // Only a taken name is worth another try, with a new random part; after attempts 0 to 100 that
    // gives up too. Other failures, such as a missing folder, return at once.
    if (errno != EEXIST || attempt >= 100) {
      error = LastError();
      return {};
    }
  }
}

void TakeOwnerAndMode(const FileHandle&, const fs::path&) {}

void Publish(UnfinishedFile& file, const fs::path& target, std::error_code& error) {
  // A file that is still open cannot be renamed on Windows.
  file.handle.Close();
  // Replaces an existing target. On failure the name is kept, so that Discard can still remove the
  // file; on success it is cleared, and Discard then finds nothing to do.
  fs::rename(file.name, target, error);
  if (!error) file.name.clear();
}

void Discard(UnfinishedFile& file) noexcept {
  // Closed first, as Windows does not delete a file that the runtime still holds open. A failed
  // removal goes unreported.
  file.handle.Close();
  std::error_code ignored;
  if (!file.name.empty()) fs::remove(file.name, ignored);
  file.name.clear();
}

// Compares the files themselves, not the spelling, so two hard links to one file match. An error
// counts as false.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

bool MayWrite(const fs::path& path) {
  std::error_code error;
  const fs::perms perms = fs::status(path, error).permissions();
  // A status that cannot be read counts as writable, leaving it to the actual open to report the
  // failure.
  return error || (perms & fs::perms::owner_write) != fs::perms::none;
}

// The console's break and close events run this handler on a thread of
// their own; it removes the registered files and lets the default handler end
// the process.
namespace {

constexpr std::size_t kSlots = 16;
// Null marks a free slot. The others point into the path_ of a living InterruptCleanup and own
// nothing; being atomic, they can be read by the handler's thread without a lock.
std::array<std::atomic<const wchar_t*>, kSlots> gSlots{};
std::mutex gMutex;
int gLive = 0;

BOOL WINAPI RemoveAndEnd(DWORD) {
  for (auto& slot : gSlots) {
    if (const wchar_t* path = slot.load()) ::DeleteFileW(path);
  }
  return FALSE;
}

}  // namespace

InterruptCleanup::InterruptCleanup() {
  const std::lock_guard<std::mutex> lock(gMutex);
  // Only the step from 0 to 1 installs the handler, and only the step back to 0 removes it, so
  // nested objects share one registration.
  if (gLive++ == 0) ::SetConsoleCtrlHandler(RemoveAndEnd, TRUE);
}

InterruptCleanup::~InterruptCleanup() {
  // The slot must be emptied before path_ is destroyed, or the handler could read a dangling
  // pointer.
  Forget();
  const std::lock_guard<std::mutex> lock(gMutex);
  if (--gLive == 0) ::SetConsoleCtrlHandler(RemoveAndEnd, FALSE);
}

void InterruptCleanup::RemoveOnInterrupt(const fs::path& path) {
  // Comes before the assignment, which may change or free the characters that the old slot points
  // to.
  Forget();
  path_ = path;
  for (std::size_t i = 0; i < kSlots; ++i) {
    // Reset on each pass, because a failed exchange writes the pointer it found into `expected`.
    // With all 16 slots taken, slot_ stays -1 and the path is not registered.
    const wchar_t* expected = nullptr;
    if (gSlots[i].compare_exchange_strong(expected, path_.c_str())) {
      slot_ = static_cast<int>(i);
      return;
    }
  }
}

void InterruptCleanup::Forget() noexcept {
  if (slot_ >= 0) gSlots[static_cast<std::size_t>(slot_)].store(nullptr);
  slot_ = -1;
}

bool UserPrefersJapanese() { return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE; }

std::string SystemReason(const std::error_code& error) {
  if (error.category() != std::system_category()) return error.message();
  wchar_t* text = nullptr;
  // Language 0: the thread's, then the user's display language, as Windows looks them up.
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return error.message();
  DWORD end = length;
  // Strips the line end and the full stop, Western or Japanese, so the reason fits inside a longer
  // sentence: "Access is denied.\r\n" shrinks from 19 characters to 16.
  while (end > 0 && (text[end - 1] == L'\r' || text[end - 1] == L'\n' || text[end - 1] == L' ' ||
                     text[end - 1] == L'.' || text[end - 1] == L'\x3002')) {
    --end;
  }
  // Copied out before LocalFree releases the buffer that FormatMessageW allocated.
  std::string reason = Utf8(text, static_cast<int>(end));
  ::LocalFree(text);
  return reason;
}

}  // namespace korvel::platform
