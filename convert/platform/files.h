#pragma once

// The operations on files that the conversion needs of the operating system.
// One source file per system implements them (files_posix.cpp, ...). Failures
// set `error` to the system's reason and leave nothing behind.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace korvel::platform {

// An open file of the system (a descriptor, a HANDLE), closed by its owner.
class FileHandle {
 public:
  using Native = std::intptr_t;
  static constexpr Native kNone = -1;

  FileHandle() = default;
  explicit FileHandle(Native native) : native_(native) {}
  ~FileHandle() { Close(); }
  FileHandle(FileHandle&& other) noexcept : native_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Close();
      native_ = other.Release();
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool IsOpen() const { return native_ != kNone; }
  Native native() const { return native_; }
  Native Release() noexcept {
    const Native native = native_;
    native_ = kNone;
    return native;
  }
  // Closes the file, if open; a failure to close is not reported.
  void Close() noexcept;

 private:
  Native native_ = kNone;
};

// Opens an existing file for reading.
FileHandle OpenForReading(const std::filesystem::path& path, std::error_code& error);

// Opens an existing file that is not a regular one (a device, a FIFO) for
// writing, as it is: nothing is created or truncated.
FileHandle OpenExistingForWriting(const std::filesystem::path& path, std::error_code& error);

// Copies of the process's standard input and output, sharing their position.
FileHandle StandardInput(std::error_code& error);
FileHandle StandardOutput(std::error_code& error);

// When `path` names a descriptor that this process had open when it started
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N), a copy of it that shares its position and
// append mode; otherwise no handle. Nothing is opened anew. On Windows, which
// has no such names, a device that every folder has (NUL, CON) instead.
FileHandle AlreadyOpen(const std::filesystem::path& path);

// True when `path` names a descriptor of this process (/dev/fd/N and the like)
// that was not open when the program started: whatever it is now, the program
// opened it itself, so it is nothing the caller gave. Never on Windows.
bool NamesDescriptorNotOpenAtStart(const std::filesystem::path& path);

// True when the output `path` names one of the devices that Windows has in
// every folder (CON, PRN, AUX, NUL, COM1-9, LPT1-9; "aux.pdb" and "sub\\com1.txt"
// alike) instead of a file; never on POSIX. The bare name NUL is not counted:
// a user gives it on purpose, to throw the output away.
bool IsDeviceName(const std::filesystem::path& path);

// The name that a file created as `path` really gets: on Windows its last
// part without the dots and spaces that end it ("dot." makes "dot").
std::filesystem::path StoredName(const std::filesystem::path& path);

// `path` with each short (8.3) name in it spelled out as the file's long name,
// on Windows (GetLongPathNameW); `path` itself where it names nothing, and on POSIX.
std::filesystem::path LongName(const std::filesystem::path& path);

// True when `file` is a terminal (on Windows, a console).
bool IsTerminal(const FileHandle& file);

// The size of `file` when it is a regular file; nullopt for anything else (a
// FIFO, a device, a folder).
std::optional<std::uint64_t> RegularFileSize(const FileHandle& file);

// What shows that a regular file was written to: its size and the time of
// its last change, in the system's units.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t changed = 0;
  // The change lies so near now that a write after it could leave the same
  // time: file systems keep times to a tick of their clock, FAT to two seconds.
  bool recent = true;

  bool SameAs(const FileStamp& other) const { return size == other.size && changed == other.changed; }
};

// The stamp of the regular file `file`; nullopt for anything else.
std::optional<FileStamp> StampOf(const FileHandle& file);

// Reads up to `size` bytes at the file's position; 0 at its end.
std::size_t Read(const FileHandle& file, char* buffer, std::size_t size, std::error_code& error);

// Moves back to the start of a file that can seek (a spool read once per pass).
void Rewind(const FileHandle& file, std::error_code& error);

// Writes all of `bytes` (over a file-size limit: "File too large").
void WriteAll(const FileHandle& file, std::string_view bytes, std::error_code& error);

// Returns once what was written to the regular file `file` is on the disk.
void FlushToDisk(const FileHandle& file, std::error_code& error);

// A file that is being written and is not yet where it belongs.
struct UnfinishedFile {
  FileHandle handle;
  std::filesystem::path name;  // its name meanwhile; empty when it has none
  std::string purpose;         // what its hidden names are made from (HiddenName)
  // The permission bits it takes once it is in place, where until then it
  // keeps its owner's read bit, so that a later run can open it to see
  // whether its writer still lives; -1 when it has its own already.
  int modeOncePublished = -1;
};

enum class Access { Shared, OwnerOnly };

// The folder for private temporary files: on POSIX TMPDIR, else (unset or
// empty) /tmp; on Windows the user's temporary folder.
std::filesystem::path TemporaryFolder();

// Creates a new, empty file in `folder` (empty: the current folder) for
// reading and writing: without a name where the file system allows it, so
// that it disappears with the process; otherwise under a fresh hidden name
// made from `purpose` (the name of the file it is to become, or "spool").
// Shared gives the mode a new file gets; OwnerOnly 0600. On POSIX it first
// removes what runs for the same purpose left when they were killed, never
// `spare` (a file the run reads) nor a file whose writer still runs.
UnfinishedFile CreateUnfinished(const std::filesystem::path& folder, std::string_view purpose, Access access,
                                const std::filesystem::path& spare, std::error_code& error);

// Gives `file` the owner, group, permission bits, access list and other
// extended attributes of the existing file `like`, as far as the process may;
// never setuid, setgid or sticky, and never a permission that `like` did not give.
void TakeOwnerAndMode(UnfinishedFile& file, const std::filesystem::path& like);

// Puts the finished `file` in place as `target`, replacing what is there in
// one step, then syncs the folder so the new name survives a crash. On failure
// `target` stays as it was and `file` is still unfinished.
void Publish(UnfinishedFile& file, const std::filesystem::path& target, std::error_code& error);

// Closes an unfinished file and removes its name, if it has one.
void Discard(UnfinishedFile& file) noexcept;

// True when both paths name one existing file (any spelling, links, hard links).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

enum class StandardStream { Input, Output };

// True when the standard stream is the regular file `path`, or both standard
// streams are one regular file. Only a regular file counts: a terminal is both
// streams at once, and nothing there can be lost.
bool SameFile(StandardStream stream, const std::filesystem::path& path);
bool StandardStreamsAreOneFile();

// How many names (hard links) the existing file `path` has; 1 when unknown.
std::uint64_t NameCount(const std::filesystem::path& path);

// False when the existing file `path` may not be written by this process by
// its permissions; a file system mounted read-only is not the file's own
// doing, and is left to the writing to report.
bool MayWrite(const std::filesystem::path& path);

}  // namespace korvel::platform
