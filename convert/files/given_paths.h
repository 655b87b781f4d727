#pragma once

#include <cstddef>
#include <filesystem>

// What the file layer's parts share: how a path that a run is given is
// taken, and the size of its reads and writes.
namespace korvel::files {

// Reads of 64 KiB at offsets that are multiples of it: unaligned ones copy
// across an extra page.
inline constexpr std::size_t kReadBytes = std::size_t{64} * 1024;
inline constexpr std::size_t kWriteBufferBytes = std::size_t{64} * 1024;
// As many links as the system itself follows in one path.
inline constexpr int kMaxLinks = 40;

// Whether `path` is "-" where that stands for a standard stream.
bool IsDash(const std::filesystem::path& path, bool dashIsStandardStream);

// The file that `path` names as a source, for the cleanup of hidden files to
// spare: standard input for "-".
std::filesystem::path FileThatIsRead(const std::filesystem::path& path, bool dashIsStandardInput);

// True when `path`, or a link on the way from it to its final target, names a
// descriptor that was not open when the program started.
bool LeadsToDescriptorNotOpenAtStart(std::filesystem::path path);

}  // namespace korvel::files
