#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "convert/data_kind.h"
#include "convert/source_list.h"

namespace korvel {

// What one conversion needs. Paths are in the system's file-name encoding; the
// database name is code page 932 bytes and is shortened to fit its field.
struct ConversionRequest {
  std::string sourcePath;
  std::string databaseName;
  std::string outputPath;
  DataKind kind = DataKind::Birthday;
};

enum class RunStage { Started, Finished };

// Told Started when a run begins and Finished when it ends, whether or not it
// succeeded, so a status line never stays on "busy" after a failure.
using StatusCallback = std::function<void(RunStage)>;

// What a conversion wrote: the record count and the name as stored (code page 932).
struct ConversionSummary {
  std::uint32_t records = 0;
  std::string databaseName;
};

// Writes the database of `request`, reading the source list three times. Throws
// ConvertError; on any failure an existing output file stays as it was.
ConversionSummary Convert(const ConversionRequest& request, const StatusCallback& status = {});

struct RecordView {
  YearBytes year;
  std::uint8_t month;
  std::uint8_t day;
  std::string_view text;
};

// Calls `visit` for each record the source list yields for `kind`, in file order.
void ForEachRecord(const std::string& sourcePath, DataKind kind, const std::function<void(const RecordView&)>& visit);

}  // namespace korvel
