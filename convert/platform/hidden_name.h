#pragma once

// The name of an unfinished file where the system gives it one, shared by
// each system's files_*.cpp.

#include <cstdio>
#include <filesystem>
#include <random>

namespace korvel::platform {

// A fresh hidden name in `folder` (empty: the current folder), ".korvel-*.tmp";
// `attempt` counts the names already found taken.
inline std::filesystem::path HiddenNameIn(const std::filesystem::path& folder, unsigned attempt) {
  char name[40];
  std::snprintf(name, sizeof name, ".korvel-%08x-%u.tmp", std::random_device{}(), attempt);
  return folder.empty() ? std::filesystem::path(name) : folder / name;
}

}  // namespace korvel::platform
