#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

// What the fuzz targets share: a failed check aborts, so libFuzzer keeps the input.
namespace korvel::fuzz {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

// A folder of its own for the run, in TMPDIR when it is set, else in memory
// where the system has that. libFuzzer ends a run without destructors, so
// script/fuzz sets TMPDIR to a folder it removes afterwards.
class WorkFolder {
 public:
  WorkFolder() {
    const std::filesystem::path base = std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm")
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    std::random_device random;
    char name[32];
    std::snprintf(name, sizeof name, "korvel-fuzz-%08x", random());
    path_ = (base / name).string();
    // Fails for a name that exists, so the folder is ours alone.
    if (!std::filesystem::create_directory(path_)) std::abort();
  }
  ~WorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  std::string operator/(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteAll(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace korvel::fuzz
