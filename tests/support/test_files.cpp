/*
 * Gives tests a scratch folder, whole-file reads and writes, and a byte comparison. A file that
 * cannot be opened raises an exception, while a byte mismatch comes back as a gtest result. Test
 * data takes the same binary read path as other files, so line endings reach the comparison
 * unchanged.
 */
#include "tests/support/test_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace korvel::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    // Always eight hex digits: 7 gives korvel-test-00000007, 20 characters plus the terminator in
    // the 32 bytes.
    std::snprintf(name, sizeof name, "korvel-test-%08x", random());
    path_ = fs::temp_directory_path() / name;
    // Fails for a name that exists, so the folder is ours alone.
    if (fs::create_directory(path_)) return;
  }
  throw std::runtime_error("cannot create a test folder in " + fs::temp_directory_path().string());
}

TempDir::~TempDir() {
  // With an error_code a failed removal does not throw, which in a destructor would end the test
  // program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::ostringstream bytes;
  // An empty file inserts nothing and sets failbit on `bytes`; str() still returns an empty
  // string.
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string DataPath(std::string_view name) { return std::string(KORVEL_TEST_DATA_DIR "/") + std::string(name); }

std::string ReadDataFile(std::string_view name) { return ReadFile(DataPath(name)); }

::testing::AssertionResult SameBytes(std::string_view expected, std::string_view actual) {
  const std::size_t common = std::min(expected.size(), actual.size());
  std::size_t offset = 0;
  while (offset < common && expected[offset] == actual[offset]) ++offset;
  // "ab" against "abc" stops at offset 2 with sizes 2 and 3, so it fails and reports the lengths.
  if (offset == common && expected.size() == actual.size()) return ::testing::AssertionSuccess();
  char detail[160];
  if (offset < common) {
    // Without the casts a byte such as 0x82 in a signed char would print as 0xFFFFFF82.
    std::snprintf(detail, sizeof detail, "first difference at offset %zu: expected 0x%02X, got 0x%02X", offset,
                  static_cast<unsigned char>(expected[offset]), static_cast<unsigned char>(actual[offset]));
  } else {
    std::snprintf(detail, sizeof detail, "first difference at offset %zu: expected %zu bytes, got %zu", offset,
                  expected.size(), actual.size());
  }
  return ::testing::AssertionFailure() << detail;
}

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");  // an empty value removes it
#else
  if (value) {
    // The 1 replaces a value already set; 0 would keep it.
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

}  // namespace korvel::test
