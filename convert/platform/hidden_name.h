#pragma once

// The names of unfinished files where the system gives them one, shared by
// each system's files_*.cpp.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::platform {

// Writers for one purpose take these names from the first up; the names
// past the last are refused ("File exists").
inline constexpr unsigned kHiddenNameAttempts = 100;

// ".korvel-", sixteen hex digits that check `purpose` (the name of the file
// the unfinished one is to become, or "spool"), "-", `attempt`, ".tmp". A
// later run for the same purpose looks at these few names alone, and a name
// that a user gives a file of theirs is never one of them by chance.
inline std::string HiddenName(std::string_view purpose, unsigned attempt) {
  // FNV-1a, 64 bits: the same on every system and in every run.
  std::uint64_t check = 14695981039346656037ULL;
  for (const char c : purpose) check = (check ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  char name[48];
  std::snprintf(name, sizeof name, ".korvel-%016llx-%u.tmp", static_cast<unsigned long long>(check), attempt);
  return name;
}

// HiddenName in `folder` (empty: the current folder).
inline std::filesystem::path HiddenNameIn(const std::filesystem::path& folder, std::string_view purpose,
                                          unsigned attempt) {
  const std::filesystem::path name(HiddenName(purpose, attempt));
  return folder.empty() ? name : folder / name;
}

}  // namespace korvel::platform
