// Fuzzes a whole conversion: any source list gives a database whose record list
// and records agree, or a clear refusal, and the same list gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "convert/conversion.h"
#include "convert/error.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// A folder of its own for the run, in memory where the system has that.
class WorkFolder {
 public:
  WorkFolder() {
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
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

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t offset, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// Record lines counted the plain way: a piece ends after a line feed or after
// 639 bytes, and a record line starts with a digit or "?".
std::size_t CountRecordLines(const std::string& list) {
  std::size_t records = 0;
  std::size_t pieceStart = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '\n' || i + 1 - pieceStart == 639) {
      const char first = list[pieceStart];
      if ((first >= '0' && first <= '9') || first == '?') ++records;
      pieceStart = i + 1;
    }
  }
  if (pieceStart < list.size()) {
    const char first = list[pieceStart];
    if ((first >= '0' && first <= '9') || first == '?') ++records;
  }
  return records;
}

void CheckDatabase(const std::string& pdb, std::size_t expectedRecords) {
  Require(pdb.size() >= 78);
  const std::uint32_t records = BigEndian(pdb, 76, 2);
  Require(records == expectedRecords);
  std::size_t expectedOffset = 78 + 8 * static_cast<std::size_t>(records);
  for (std::uint32_t k = 0; k < records; ++k) {
    const std::size_t entry = 78 + 8 * static_cast<std::size_t>(k);
    Require(BigEndian(pdb, entry, 4) == expectedOffset);
    Require(BigEndian(pdb, entry + 4, 4) == 0);
    Require(expectedOffset + 17 <= pdb.size());
    Require(pdb[expectedOffset + 6] == 'r');
    const std::size_t zero = pdb.find('\0', expectedOffset + 16);
    Require(zero != std::string::npos);
    const std::size_t textBytes = zero - (expectedOffset + 16);
    Require(textBytes <= 626);
    expectedOffset += textBytes + 17;
  }
  // The file is exactly 78 + 8 N + the sum of (L + 17).
  Require(expectedOffset == pdb.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);
  static const WorkFolder folder;
  const std::string source = folder / "list.tbl";
  const std::string output = folder / "list.pdb";
  std::ofstream(source, std::ios::binary | std::ios::trunc).write(list.data(), static_cast<std::streamsize>(size));
  const std::size_t recordLines = CountRecordLines(list);
  const korvel::DataKind kind =
      size > 0 && (data[size - 1] & 1) ? korvel::DataKind::Anniversary : korvel::DataKind::Birthday;
  const korvel::ConversionRequest request{source, "fuzz", output, kind};
  try {
    korvel::Convert(request);
  } catch (const korvel::ConvertError&) {
    Require(recordLines > 65535);
    return 0;
  }
  Require(recordLines <= 65535);
  const std::string first = ReadAll(output);
  CheckDatabase(first, recordLines);
  korvel::Convert(request);
  Require(ReadAll(output) == first);
  return 0;
}
