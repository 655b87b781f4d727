#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "convert/format/pdb_reader.h"
#include "convert/platform/files.h"

namespace korvel {

// A database file, read strictly as often as a job asks. A regular file is
// read front to back through one buffer each time, never whole; anything else
// (a FIFO) can be read only once, and is held in memory for the later readings.
class DatabaseFile final : public DatabaseReadings {
 public:
  // Opens it; throws ConvertError when it cannot be opened. With
  // `dashIsStandardInput`, "-" is standard input.
  explicit DatabaseFile(const std::filesystem::path& path, bool dashIsStandardInput = false);
  ~DatabaseFile() = default;
  DatabaseFile(const DatabaseFile&) = delete;
  DatabaseFile& operator=(const DatabaseFile&) = delete;

  const std::filesystem::path& path() const override { return path_; }
  // One reading from its start, as ReadPdb does; throws ConvertError when it
  // cannot be read, or when it ends before its size (it changed meanwhile).
  PdbSummary Read(const RecordVisitor& visit) override;

  // A file whose stamp is as it was, and not near now, is not read again.
  void RefuseIfChangedSince(const PdbSummary& read) override;

 private:
  std::filesystem::path path_;
  platform::FileHandle file_;
  std::optional<std::uint64_t> size_;  // a regular file's
  std::optional<platform::FileStamp> stampBeforeReading_;
  std::optional<std::string> whole_;  // anything else, once read
};

}  // namespace korvel
