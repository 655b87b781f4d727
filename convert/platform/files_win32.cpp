// The file operations on Windows, with wide-character calls throughout, so
// that paths reach the system as UTF-16 whatever the ANSI code page.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "convert/platform/files.h"
#include "convert/platform/hidden_name.h"

namespace korvel::platform {
namespace fs = std::filesystem;
namespace {

// Writes go in pieces a DWORD can count.
constexpr DWORD kMaxWriteBytes = DWORD{1} << 30;

std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

HANDLE HandleOf(const FileHandle& file) {
  // The handle is kept as an integer in the system-neutral header.
  return reinterpret_cast<HANDLE>(file.native());  // NOLINT(performance-no-int-to-ptr)
}

FileHandle Wrapped(HANDLE handle) { return FileHandle(reinterpret_cast<FileHandle::Native>(handle)); }

// Others may read, write, rename or delete a file we have open, as on POSIX:
// a source stays readable for other programs, and an interruption can remove
// an unfinished file that is still open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileHandle Opened(const fs::path& path, DWORD access, DWORD disposition, DWORD flags, std::error_code& error) {
  const HANDLE handle = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) error = LastError();
  return Wrapped(handle);
}

FileHandle Duplicate(DWORD standardHandle, std::error_code& error) {
  const HANDLE process = ::GetCurrentProcess();
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!::DuplicateHandle(process, ::GetStdHandle(standardHandle), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    error = LastError();
    return {};
  }
  return Wrapped(copy);
}

struct FileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The volume and the file's index on it: the same for every spelling of its
// path (another case, a short 8.3 name, a hard link).
bool IdentityOf(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) return false;
  identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
  return true;
}

bool IdentityOf(const fs::path& path, FileIdentity& identity) {
  std::error_code error;
  // No access asked for, and backup semantics, so a folder and a file open
  // elsewhere can be asked too.
  const FileHandle file = Opened(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, error);
  return !error && IdentityOf(HandleOf(file), identity);
}

// A standard stream's identity, when it is a file on a disk (not a console or a pipe).
bool IdentityOf(StandardStream stream, FileIdentity& identity) {
  const HANDLE handle = ::GetStdHandle(stream == StandardStream::Input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_DISK &&
         IdentityOf(handle, identity);
}

}  // namespace

void FileHandle::Close() noexcept {
  if (native_ != kNone) ::CloseHandle(HandleOf(*this));
  native_ = kNone;
}

FileHandle OpenForReading(const fs::path& path, std::error_code& error) {
  return Opened(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, error);
}

FileHandle OpenExistingForWriting(const fs::path& path, std::error_code& error) {
  return Opened(path, GENERIC_WRITE, OPEN_EXISTING, 0, error);
}

FileHandle StandardInput(std::error_code& error) { return Duplicate(STD_INPUT_HANDLE, error); }

FileHandle StandardOutput(std::error_code& error) { return Duplicate(STD_OUTPUT_HANDLE, error); }

// Windows has no names for the descriptors a process holds, but names for
// devices in every folder (NUL, CON, COM1, "nul.txt" alike), which Windows
// itself spells as a device path: those are written as they are.
FileHandle AlreadyOpen(const fs::path& path) {
  std::wstring full(MAX_PATH, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH, full.data(), nullptr);
  if (length == 0 || length >= MAX_PATH || full.compare(0, 4, L"\\\\.\\") != 0) return {};
  // Read access too where it is given, so that a console (CONOUT$) can be
  // told for one: GetConsoleMode needs it.
  std::error_code ignored;
  FileHandle device = Opened(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, 0, ignored);
  return device.IsOpen() ? std::move(device) : Opened(path, GENERIC_WRITE, OPEN_EXISTING, 0, ignored);
}

namespace {

// Windows drops the dots and spaces that end a name; a name of only those stays.
std::wstring WithoutTrailingDotsAndSpaces(const std::wstring& name) {
  const std::size_t end = name.find_last_not_of(L". ");
  return end == std::wstring::npos ? name : name.substr(0, end + 1);
}

std::wstring AsciiUpper(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return text;
}

// CON, PRN, AUX, NUL, and COM or LPT with a digit 1-9 or a superscript 1-3,
// as Windows knows them before the first dot and any spaces before it.
bool IsDeviceStem(const std::wstring& name) {
  std::wstring stem = AsciiUpper(name.substr(0, name.find(L'.')));
  stem.erase(stem.find_last_not_of(L' ') + 1);
  if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL") return true;
  if (stem.size() != 4 || (stem.compare(0, 3, L"COM") != 0 && stem.compare(0, 3, L"LPT") != 0)) return false;
  const wchar_t digit = stem[3];
  return (digit >= L'1' && digit <= L'9') || digit == L'\x00B9' || digit == L'\x00B2' || digit == L'\x00B3';
}

}  // namespace

bool IsDeviceName(const fs::path& path) {
  const std::wstring name = path.filename().wstring();
  return IsDeviceStem(name) && AsciiUpper(WithoutTrailingDotsAndSpaces(name)) != L"NUL";
}

fs::path StoredName(const fs::path& path) {
  const std::wstring name = path.filename().wstring();
  if (name.empty() || name == L"." || name == L"..") return path;
  return fs::path(path).replace_filename(WithoutTrailingDotsAndSpaces(name));
}

fs::path LongName(const fs::path& path) {
  const DWORD length = ::GetLongPathNameW(path.c_str(), nullptr, 0);
  if (length == 0) return path;
  std::wstring name(length, L'\0');
  const DWORD written = ::GetLongPathNameW(path.c_str(), name.data(), length);
  if (written == 0 || written >= length) return path;
  name.resize(written);
  return name;
}

bool IsTerminal(const FileHandle& file) {
  DWORD mode = 0;
  return ::GetConsoleMode(HandleOf(file), &mode) != 0;
}

bool NamesDescriptorNotOpenAtStart(const fs::path&) { return false; }

std::optional<std::uint64_t> RegularFileSize(const FileHandle& file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(HandleOf(file)) != FILE_TYPE_DISK || !::GetFileInformationByHandle(HandleOf(file), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
}

std::optional<FileStamp> StampOf(const FileHandle& file) {
  const std::optional<std::uint64_t> size = RegularFileSize(file);
  FILE_BASIC_INFO times{};
  if (!size || !::GetFileInformationByHandleEx(HandleOf(file), FileBasicInfo, &times, sizeof times))
    return std::nullopt;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const std::int64_t nowTicks = (std::int64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  // In 100 ns ticks.
  constexpr std::int64_t kNearNow = std::int64_t{2} * 10000000;
  const std::int64_t changed = std::max(times.ChangeTime.QuadPart, times.LastWriteTime.QuadPart);
  return FileStamp{*size, changed, nowTicks - changed < kNearNow};
}

std::size_t Read(const FileHandle& file, char* buffer, std::size_t size, std::error_code& error) {
  DWORD got = 0;
  const DWORD wanted = size > kMaxWriteBytes ? kMaxWriteBytes : static_cast<DWORD>(size);
  if (::ReadFile(HandleOf(file), buffer, wanted, &got, nullptr)) return got;
  // A pipe whose writer has closed it has simply ended.
  if (::GetLastError() != ERROR_BROKEN_PIPE) error = LastError();
  return 0;
}

void Rewind(const FileHandle& file, std::error_code& error) {
  if (!::SetFilePointerEx(HandleOf(file), LARGE_INTEGER{}, nullptr, FILE_BEGIN)) error = LastError();
}

void WriteAll(const FileHandle& file, std::string_view bytes, std::error_code& error) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > kMaxWriteBytes ? kMaxWriteBytes : static_cast<DWORD>(bytes.size());
    DWORD put = 0;
    if (!::WriteFile(HandleOf(file), bytes.data(), chunk, &put, nullptr)) {
      error = LastError();
      return;
    }
    bytes.remove_prefix(put);
  }
}

void FlushToDisk(const FileHandle& file, std::error_code& error) {
  if (!::FlushFileBuffers(HandleOf(file))) error = LastError();
}

namespace {

// Marks an open file to be removed when its last handle closes, or no longer.
bool RemoveOnClose(const FileHandle& file, bool remove) {
  FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove)};
  return ::SetFileInformationByHandle(HandleOf(file), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

// Windows has no file without a name, but one whose name goes with its last
// handle: the unfinished file is marked so, and disappears also when the
// process is killed. Access does not apply: a new file takes the permissions
// its folder passes on (the spool's is the user's own temporary folder).
// Windows' own choice: TMP, TEMP, the user's profile, the Windows folder.
fs::path TemporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  return length > 0 && length <= MAX_PATH ? fs::path(std::wstring(folder, length)) : fs::path(L".");
}

// Nothing of a writer outlives it but after a power cut, so nothing is
// looked for to remove: `spare` is never at risk.
UnfinishedFile CreateUnfinished(const fs::path& folder, std::string_view purpose, Access, const fs::path&,
                                std::error_code& error) {
  for (unsigned attempt = 0;; ++attempt) {
    fs::path name = HiddenNameIn(folder, purpose, attempt);
    std::error_code created;
    FileHandle file = Opened(name, GENERIC_READ | GENERIC_WRITE | DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, created);
    // Where the mark is refused, the name is still removed as on an interruption.
    if (!created) {
      RemoveOnClose(file, true);
      return {std::move(file), std::move(name), std::string(purpose)};
    }
    if (created.value() != ERROR_FILE_EXISTS || attempt + 1 >= kHiddenNameAttempts) {
      error = created;
      return {};
    }
  }
}

// The replacement takes the permissions of its folder, as a file that a
// Windows program saves anew does; there are no mode bits to carry over.
void TakeOwnerAndMode(UnfinishedFile&, const fs::path&) {}

void Publish(UnfinishedFile& file, const fs::path& target, std::error_code& error) {
  if (!RemoveOnClose(file.handle, false)) {
    error = LastError();
    return;
  }
  // The data is on the disk already (FlushToDisk); a file that is open for
  // writing cannot be moved.
  file.handle.Close();
  // One step, and not done until the new name is on the disk too. A target
  // that another program holds open without sharing its deletion refuses.
  if (!::MoveFileExW(file.name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastError();
    return;
  }
  file.name.clear();
}

void Discard(UnfinishedFile& file) noexcept {
  file.handle.Close();
  if (!file.name.empty()) ::DeleteFileW(file.name.c_str());
  file.name.clear();
}

bool SameFile(const fs::path& a, const fs::path& b) {
  FileIdentity first;
  FileIdentity second;
  return IdentityOf(a, first) && IdentityOf(b, second) && first == second;
}

bool SameFile(StandardStream stream, const fs::path& path) {
  FileIdentity first;
  FileIdentity second;
  return IdentityOf(stream, first) && IdentityOf(path, second) && first == second;
}

bool StandardStreamsAreOneFile() {
  FileIdentity input;
  FileIdentity output;
  return IdentityOf(StandardStream::Input, input) && IdentityOf(StandardStream::Output, output) && input == output;
}

std::uint64_t NameCount(const fs::path& path) {
  std::error_code error;
  const FileHandle file = Opened(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, error);
  BY_HANDLE_FILE_INFORMATION information{};
  if (error || !::GetFileInformationByHandle(HandleOf(file), &information)) return 1;
  return information.nNumberOfLinks > 1 ? information.nNumberOfLinks : 1;
}

bool MayWrite(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

}  // namespace korvel::platform
