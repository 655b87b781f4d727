// The file operations on Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "convert/platform/files.h"
#include "convert/platform/hidden_name.h"
#include "convert/platform/interrupts.h"

namespace korvel::platform {
namespace fs = std::filesystem;
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

int Fd(const FileHandle& file) { return static_cast<int>(file.native()); }

FileHandle Duplicate(int fd, std::error_code& error) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) error = LastError();
  return FileHandle(copy);
}

// The name for the descriptor `fd` that any process of ours may open or link.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

fs::path FolderOrCurrent(const fs::path& folder) { return folder.empty() ? fs::path(".") : folder; }

// The descriptor number after `prefix` in `path`, or -1.
int DescriptorNumberAfter(const std::string& path, const std::string& prefix) {
  if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return -1;
  int number = 0;
  for (std::size_t i = prefix.size(); i < path.size(); ++i) {
    if (path[i] < '0' || path[i] > '9' || number > 100000000) return -1;
    number = number * 10 + (path[i] - '0');
  }
  return number;
}

int DescriptorNamedBy(const std::string& path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  if (const int fd = DescriptorNumberAfter(path, "/dev/fd/"); fd >= 0) return fd;
  if (path.compare(0, 6, "/proc/") != 0) return -1;
  if (const int fd = DescriptorNumberAfter(path, "/proc/self/fd/"); fd >= 0) return fd;
  return DescriptorNumberAfter(path, "/proc/" + std::to_string(::getpid()) + "/fd/");
}

// The descriptors open in the process now, in order: listed by the system,
// or, without /proc, those below 1024 that answer.
std::vector<int> OpenDescriptors() {
  std::vector<int> open;
  bool listed = false;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
      const int fd = DescriptorNumberAfter(std::string("/") + entry->d_name, "/");
      if (fd == own) listed = true;
      if (fd >= 0 && fd != own) open.push_back(fd);
    }
    ::closedir(folder);
  }
  if (!listed) {
    open.clear();
    for (int fd = 0; fd < 1024; ++fd) {
      if (::fcntl(fd, F_GETFD) >= 0) open.push_back(fd);
    }
  }
  std::sort(open.begin(), open.end());
  return open;
}

// Taken while the program starts, before it opens anything of its own.
const std::vector<int> gOpenAtStart = OpenDescriptors();

// A standard descriptor that was closed at start is opened on /dev/null the
// wrong way round (standard input for writing, output and error for reading),
// so that no file of the program's takes its number (messages would go into
// it, or a database taken for standard output) and using it fails as on a
// closed one: "Bad file descriptor".
bool FillClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (std::binary_search(gOpenAtStart.begin(), gOpenAtStart.end(), fd)) continue;
    const int opened = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  return true;
}
const bool gStandardDescriptorsFilled = FillClosedStandardDescriptors();

bool WasOpenAtStart(int fd) { return std::binary_search(gOpenAtStart.begin(), gOpenAtStart.end(), fd); }

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(FolderOrCurrent(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Best effort: the new file is in place already, and some file systems
  // cannot sync a folder.
  ::fsync(fd);
  ::close(fd);
}

// A test seam: with KORVEL_TEST_STOP_BEFORE_RENAME set, the process stops
// itself while the hidden name exists, so that a test can kill it there.
void StopHereForTests() {
  static const bool stop = std::getenv("KORVEL_TEST_STOP_BEFORE_RENAME") != nullptr;
  if (stop) ::raise(SIGSTOP);
}

void ReplaceByName(const fs::path& from, const fs::path& target, std::error_code& error) {
  StopHereForTests();
  if (::rename(from.c_str(), target.c_str()) != 0) error = LastError();
}

// While a file has a hidden name, its owner may read it, so that a later run
// can open it and see whether its writer still holds its lock; the bits it
// is to have come once it is in place.
void KeepReadableByOwner(UnfinishedFile& file, mode_t mode) {
  if ((mode & S_IRWXU & ~S_IXUSR) != 0 || file.modeOncePublished >= 0) return;
  if (::fchmod(Fd(file.handle), mode | S_IRUSR) == 0) file.modeOncePublished = static_cast<int>(mode);
}

void KeepReadableByOwner(UnfinishedFile& file) {
  struct stat status {};
  if (::fstat(Fd(file.handle), &status) == 0) KeepReadableByOwner(file, status.st_mode & 07777);
}

// An unnamed file gets its name by a link; a link cannot replace a file, so
// over an existing target it is linked under a hidden name and renamed.
void LinkUnnamed(UnfinishedFile& file, const fs::path& target, std::error_code& error) {
  const std::string source = DescriptorPath(Fd(file.handle));
  // A link through /proc costs more than asking first whether the target is there.
  if (::faccessat(AT_FDCWD, target.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno != EEXIST) {
      error = LastError();
      return;
    }
  }
  KeepReadableByOwner(file);
  for (unsigned attempt = 0;; ++attempt) {
    const fs::path hidden = HiddenNameIn(target.parent_path(), file.purpose, attempt);
    InterruptCleanup cleanup;
    cleanup.RemoveOnInterrupt(hidden);
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST && attempt + 1 < kHiddenNameAttempts) continue;
      error = LastError();
      return;
    }
    ReplaceByName(hidden, target, error);
    if (error) ::unlink(hidden.c_str());
    return;
  }
}

bool FileSystemLacksUnnamedFiles(int reason) { return reason == EOPNOTSUPP || reason == EISDIR || reason == EINVAL; }

}  // namespace

void FileHandle::Close() noexcept {
  if (native_ != kNone) ::close(static_cast<int>(native_));
  native_ = kNone;
}

FileHandle OpenForReading(const fs::path& path, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) error = LastError();
  return FileHandle(fd);
}

FileHandle OpenExistingForWriting(const fs::path& path, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) error = LastError();
  return FileHandle(fd);
}

FileHandle StandardInput(std::error_code& error) { return Duplicate(STDIN_FILENO, error); }

FileHandle StandardOutput(std::error_code& error) { return Duplicate(STDOUT_FILENO, error); }

FileHandle AlreadyOpen(const fs::path& path) {
  const int fd = DescriptorNamedBy(path.string());
  if (fd < 0 || !WasOpenAtStart(fd) || ::fcntl(fd, F_GETFD) < 0) return {};
  std::error_code ignored;
  return Duplicate(fd, ignored);
}

bool NamesDescriptorNotOpenAtStart(const fs::path& path) {
  const int fd = DescriptorNamedBy(path.string());
  return fd >= 0 && !WasOpenAtStart(fd);
}

// Every name is a file's here, kept as it is given.
bool IsDeviceName(const fs::path&) { return false; }

fs::path StoredName(const fs::path& path) { return path; }

fs::path LongName(const fs::path& path) { return path; }

bool IsTerminal(const FileHandle& file) { return ::isatty(Fd(file)) == 1; }

std::optional<std::uint64_t> RegularFileSize(const FileHandle& file) {
  struct stat status {};
  if (::fstat(Fd(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

namespace {

std::int64_t Nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec; }

}  // namespace

std::optional<FileStamp> StampOf(const FileHandle& file) {
  struct stat status {};
  if (::fstat(Fd(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  constexpr std::int64_t kNearNow = std::int64_t{2} * 1000000000;
  const std::int64_t changed = std::max(Nanoseconds(status.st_ctim), Nanoseconds(status.st_mtim));
  return FileStamp{static_cast<std::uint64_t>(status.st_size), changed, Nanoseconds(now) - changed < kNearNow};
}

std::size_t Read(const FileHandle& file, char* buffer, std::size_t size, std::error_code& error) {
  for (;;) {
    const ssize_t got = ::read(Fd(file), buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      error = LastError();
      return 0;
    }
  }
}

void Rewind(const FileHandle& file, std::error_code& error) {
  if (::lseek(Fd(file), 0, SEEK_SET) != 0) error = LastError();
}

void WriteAll(const FileHandle& file, std::string_view bytes, std::error_code& error) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(Fd(file), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      error = LastError();
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void FlushToDisk(const FileHandle& file, std::error_code& error) {
  while (::fsync(Fd(file)) != 0) {
    if (errno != EINTR) {
      error = LastError();
      return;
    }
  }
}

namespace {

// Every hidden file of ours is locked by its writer for as long as it is
// open, from before it has its name: one whose lock can be taken was left
// by a writer that is gone.
bool Lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// The umask, read while the program starts and has one thread: asking for it sets it.
mode_t ReadUmask() {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}
const mode_t gUmask = ReadUmask();

// A named file is made without permissions and locked before it gets them;
// one that still has none after this long lost its writer in between.
constexpr std::time_t kUnlockedBirthSeconds = 60;

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
};

Identity IdentityOf(const fs::path& path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0) return {};
  return {status.st_dev, status.st_ino, true};
}

bool Is(const Identity& identity, const struct stat& status) {
  return identity.known && identity.device == status.st_dev && identity.inode == status.st_ino;
}

// Opens a hidden file of ours to try its lock: its owner may read it once
// its writer has locked it, or write it where an older run left it so.
int OpenToTryItsLock(int folderFd, const char* name) {
  const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  return ::openat(folderFd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

enum class Seen { Nothing, Kept, Removed };

// Removes the hidden file `name` when it is ours and its writer is gone:
// a regular file of this user, not `spare`, whose lock can be taken, or
// that its owner cannot open at all; one without permissions only once it
// is old enough (its writer may be between making and locking it).
Seen RemoveIfOrphan(int folderFd, const char* name, const Identity& spare) {
  struct stat seen {};
  if (::fstatat(folderFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? Seen::Nothing : Seen::Kept;
  if (!S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid() || Is(spare, seen)) return Seen::Kept;
  if ((seen.st_mode & 0777) == 0) {
    if (std::time(nullptr) - seen.st_ctime <= kUnlockedBirthSeconds) return Seen::Kept;
    return ::unlinkat(folderFd, name, 0) == 0 ? Seen::Removed : Seen::Kept;
  }
  const int fd = OpenToTryItsLock(folderFd, name);
  // A live writer's file can be read by its owner from before it has this name.
  if (fd < 0) return errno == EACCES && ::unlinkat(folderFd, name, 0) == 0 ? Seen::Removed : Seen::Kept;
  struct stat opened {};
  const bool orphan = ::fstat(fd, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino &&
                      (opened.st_mode & 0777) != 0 && Lock(fd);
  // Removed while the lock is held, so no writer can take the file meanwhile.
  const bool removed = orphan && ::unlinkat(folderFd, name, 0) == 0;
  ::close(fd);
  return removed ? Seen::Removed : Seen::Kept;
}

// Writers for one purpose take the first free names: a run looks at the first
// few always (a finished writer leaves a gap), and on while they are taken.
constexpr unsigned kHiddenNamesAlwaysLookedAt = 8;

// Removes what runs for `purpose` left in `folder` when they were killed
// between making their file and giving it its final name. Its cost does not
// grow with the folder: it looks at its own few names, no others.
void RemoveOrphansFor(const fs::path& folder, std::string_view purpose, const fs::path& spare) {
  const int folderFd = ::open(FolderOrCurrent(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return;
  const Identity spared = IdentityOf(spare);
  for (unsigned attempt = 0; attempt < kHiddenNameAttempts; ++attempt) {
    const Seen seen = RemoveIfOrphan(folderFd, HiddenName(purpose, attempt).c_str(), spared);
    if (seen == Seen::Nothing && attempt + 1 >= kHiddenNamesAlwaysLookedAt) break;
  }
  ::close(folderFd);
}

}  // namespace

fs::path TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? fs::path(folder) : fs::path("/tmp");
}

UnfinishedFile CreateUnfinished(const fs::path& folder, std::string_view purpose, Access access, const fs::path& spare,
                                std::error_code& error) {
  RemoveOrphansFor(folder, purpose, spare);
  const mode_t mode = access == Access::OwnerOnly ? 0600 : 0666;
  const int unnamed = ::open(FolderOrCurrent(folder).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (unnamed >= 0) {
    // Without /proc it could never be given a name; that does not change while we run.
    static const bool linkable = ::access(DescriptorPath(unnamed).c_str(), F_OK) == 0;
    if (linkable) {
      // Before it can have a name, so that it is never an orphan's while we live.
      Lock(unnamed);
      return {FileHandle(unnamed), {}, std::string(purpose)};
    }
    ::close(unnamed);
  } else if (!FileSystemLacksUnnamedFiles(errno)) {
    error = LastError();
    return {};
  }
  for (unsigned attempt = 0;; ++attempt) {
    fs::path name = HiddenNameIn(folder, purpose, attempt);
    const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0);
    if (fd >= 0) {
      Lock(fd);
      UnfinishedFile file{FileHandle(fd), std::move(name), std::string(purpose)};
      ::fchmod(fd, mode & ~gUmask);
      KeepReadableByOwner(file, mode & ~gUmask);
      return file;
    }
    if (errno != EEXIST || attempt + 1 >= kHiddenNameAttempts) {
      error = LastError();
      return {};
    }
  }
}

namespace {

// The access list, kept by Linux as an extended attribute.
constexpr std::string_view kAccessList = "system.posix_acl_access";

// The extended attributes of the file `path`: name, value.
std::vector<std::pair<std::string, std::string>> AttributesOf(const fs::path& path) {
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string names(4096, '\0');
  const ssize_t listed = ::listxattr(path.c_str(), names.data(), names.size());
  if (listed <= 0) return attributes;
  names.resize(static_cast<std::size_t>(listed));
  for (std::size_t at = 0; at < names.size();) {
    std::string name = names.c_str() + at;
    at += name.size() + 1;
    std::string value(65536, '\0');
    const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got < 0) continue;
    value.resize(static_cast<std::size_t>(got));
    attributes.emplace_back(std::move(name), std::move(value));
  }
  return attributes;
}

// The permissions an access list gives the owning group itself (its mask
// limits them), or `groupBits` when the list cannot be read.
mode_t OwningGroupBits(std::string_view accessList, mode_t groupBits) {
  // A version word, then entries of a 16-bit tag, 16-bit permissions and a 32-bit id, little-endian.
  constexpr std::size_t kHeader = 4;
  constexpr std::size_t kEntry = 8;
  constexpr unsigned kGroupObject = 0x04;
  constexpr unsigned kMask = 0x10;
  unsigned group = 7;
  unsigned mask = 7;
  for (std::size_t at = kHeader; at + kEntry <= accessList.size(); at += kEntry) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(accessList[at + i]); };
    const unsigned tag = byte(0) | (byte(1) << 8);
    const unsigned permissions = (byte(2) | (byte(3) << 8)) & 7;
    if (tag == kGroupObject) group = permissions;
    if (tag == kMask) mask = permissions;
  }
  if (accessList.size() < kHeader) return groupBits;
  return static_cast<mode_t>((group & mask) << 3);
}

// Gives `fd` the extended attributes of the file it replaces; the access
// list's mode is `mode`'s. Where the access list cannot be set, the mode
// keeps to what the owning group had, so that no one gains a permission.
void TakeAttributes(int fd, const fs::path& like, mode_t& mode) {
  bool hadAccessList = false;
  for (const auto& [name, value] : AttributesOf(like)) {
    // A program's capabilities, like setuid, are not handed to a file of data.
    if (name == "security.capability") continue;
    const bool accessList = name == kAccessList;
    hadAccessList = hadAccessList || accessList;
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 && accessList) {
      mode = (mode & ~static_cast<mode_t>(070)) | OwningGroupBits(value, mode & 070);
    }
  }
  // An access list that the new file took from its folder's default was not the old file's.
  if (!hadAccessList) ::fremovexattr(fd, std::string(kAccessList).c_str());
}

}  // namespace

void TakeOwnerAndMode(UnfinishedFile& unfinished, const fs::path& like) {
  const FileHandle& file = unfinished.handle;
  struct stat status {};
  if (::stat(like.c_str(), &status) != 0) return;
  // Where the owner may not be given away, the group may still be one of ours.
  if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
    if (::fchown(Fd(file), status.st_uid, status.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(Fd(file), static_cast<uid_t>(-1), status.st_gid);
    }
  }
  mode_t mode = status.st_mode & 0777;
  TakeAttributes(Fd(file), like, mode);
  // With an access list, the group's bits are its mask, as they were on the old file.
  ::fchmod(Fd(file), mode);
  // Replacing a file, it has or will have a hidden name.
  unfinished.modeOncePublished = -1;
  KeepReadableByOwner(unfinished, mode);
}

void Publish(UnfinishedFile& file, const fs::path& target, std::error_code& error) {
  if (file.name.empty()) {
    LinkUnnamed(file, target, error);
  } else {
    ReplaceByName(file.name, target, error);
  }
  if (error) return;
  // Best effort: the file is in place, and only its owner's read bit is more.
  if (file.modeOncePublished >= 0) ::fchmod(Fd(file.handle), static_cast<mode_t>(file.modeOncePublished));
  file.name.clear();
  file.handle.Close();
  SyncFolder(target.parent_path());
}

void Discard(UnfinishedFile& file) noexcept {
  file.handle.Close();
  if (!file.name.empty()) ::unlink(file.name.c_str());
  file.name.clear();
}

namespace {

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The next character of UTF-8 `text` at `at`, or a byte that is not UTF-8 as
// itself (above any character, so that it matches only itself).
char32_t NextCharacter(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
  bool whole = length > 0 && at + length <= text.size();
  for (std::size_t i = 1; whole && i < length; ++i) whole = (byte(at + i) & 0xC0) == 0x80;
  if (!whole) return 0x110000 + byte(at++);
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(at + i) & 0x3F);
  at += length;
  return c;
}

// A letter as file systems that ignore case compare it: the small letters of
// ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and the full-width Latin
// letters stand for their capitals.
char32_t CaseFolded(char32_t c) {
  const bool latinA = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  const bool latinAOdd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
      (c >= 0x430 && c <= 0x44F) || (c >= 0xFF41 && c <= 0xFF5A)) {
    return c - 0x20;
  }
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (latinA) return c & ~char32_t{1};
  if (latinAOdd) return c - ((c & 1) == 0 ? 1 : 0);
  if (c == 0xFF) return 0x178;
  return c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (CaseFolded(NextCharacter(a, i)) != CaseFolded(NextCharacter(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

// True when `folder` lists both names as they are spelled: it holds two
// entries then, which differ in case. A folder that ignores case lists one
// spelling only, and opens the other as that one.
bool ListsBoth(const fs::path& folder, const std::string& a, const std::string& b) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return true;
  bool listsA = false;
  bool listsB = false;
  while (const dirent* entry = ::readdir(listing)) {
    listsA = listsA || a == entry->d_name;
    listsB = listsB || b == entry->d_name;
  }
  ::closedir(listing);
  return listsA && listsB;
}

// True when the existing paths `a` and `b` differ only in the case of names
// in a folder that ignores it (FAT, exFAT or NTFS through FUSE, a casefolded
// folder), where the two spellings may be numbered as two files.
bool OneEntryIgnoringCase(const fs::path& a, const fs::path& b) {
  struct stat status {};
  const auto isLink = [&](const fs::path& path) {
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
  };
  // The common case, names that differ by more than case, costs nothing more.
  if (!EqualIgnoringCase(a.filename().native(), b.filename().native()) && !isLink(a) && !isLink(b)) return false;
  std::error_code error;
  const fs::path first = fs::canonical(a, error);
  const fs::path second = error ? fs::path() : fs::canonical(b, error);
  if (error) return false;
  fs::path folder;
  auto i = first.begin();
  auto j = second.begin();
  for (; i != first.end() && j != second.end(); ++i, ++j) {
    if (*i != *j && (!EqualIgnoringCase(i->native(), j->native()) || ListsBoth(folder, i->native(), j->native()))) {
      return false;
    }
    folder /= *i;
  }
  return i == first.end() && j == second.end();
}

int DescriptorOf(StandardStream stream) { return stream == StandardStream::Input ? STDIN_FILENO : STDOUT_FILENO; }

bool IsRegularFile(int fd, struct stat& status) { return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode); }

// The path by which the regular file `fd` was opened, as the system keeps it.
fs::path OpenedPath(int fd) {
  std::error_code error;
  fs::path path = fs::read_symlink(DescriptorPath(fd), error);
  return error || !path.is_absolute() ? fs::path() : path;
}

}  // namespace

bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return SameInode(first, second) || OneEntryIgnoringCase(a, b);
}

bool SameFile(StandardStream stream, const fs::path& path) {
  struct stat first {};
  struct stat second {};
  const int fd = DescriptorOf(stream);
  if (!IsRegularFile(fd, first) || ::stat(path.c_str(), &second) != 0) return false;
  if (SameInode(first, second)) return true;
  const fs::path opened = OpenedPath(fd);
  return !opened.empty() && OneEntryIgnoringCase(opened, path);
}

bool StandardStreamsAreOneFile() {
  struct stat input {};
  struct stat output {};
  return IsRegularFile(STDIN_FILENO, input) && IsRegularFile(STDOUT_FILENO, output) && SameInode(input, output);
}

std::uint64_t NameCount(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && status.st_nlink > 1 ? status.st_nlink : 1;
}

bool MayWrite(const fs::path& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES;
}

}  // namespace korvel::platform
