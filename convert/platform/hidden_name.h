#pragma once

// The name of an unfinished file where the system gives it one, shared by
// each system's files_*.cpp.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>

namespace korvel::platform {

// A fresh hidden name in `folder` (empty: the current folder), ".korvel-*.tmp";
// `attempt` counts the names already found taken.
inline std::filesystem::path HiddenNameIn(const std::filesystem::path& folder, unsigned attempt) {
  char name[40];
  std::snprintf(name, sizeof name, ".korvel-%08x-%u.tmp", std::random_device{}(), attempt);
  return folder.empty() ? std::filesystem::path(name) : folder / name;
}

// True for a name that HiddenNameIn makes: ".korvel-", eight hex digits, "-",
// a number, ".tmp".
inline bool IsHiddenName(std::string_view name) {
  constexpr std::string_view kPrefix = ".korvel-";
  constexpr std::string_view kSuffix = ".tmp";
  constexpr std::size_t kHexDigits = 8;
  if (name.size() < kPrefix.size() + kHexDigits + 2 + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
      name.substr(name.size() - kSuffix.size()) != kSuffix) {
    return false;
  }
  const std::string_view hex = name.substr(kPrefix.size(), kHexDigits);
  const std::string_view number =
      name.substr(kPrefix.size() + kHexDigits + 1, name.size() - kPrefix.size() - kHexDigits - 1 - kSuffix.size());
  const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  return std::all_of(hex.begin(), hex.end(), isHex) && name[kPrefix.size() + kHexDigits] == '-' && !number.empty() &&
         std::all_of(number.begin(), number.end(), isDigit);
}

}  // namespace korvel::platform
