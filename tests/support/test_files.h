#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/string_sink.h"

namespace korvel::test {

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }
  // The names in the folder, sorted: shows a temporary file left behind.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// A file of tests/data.
std::string DataPath(std::string_view name);
std::string ReadDataFile(std::string_view name);

// Sets an environment variable of this process, or removes it for nullptr.
void SetEnvironment(const char* name, const char* value);

// Compares byte strings, reporting the first offset at which they differ.
::testing::AssertionResult SameBytes(std::string_view expected, std::string_view actual);

}  // namespace korvel::test
