#pragma once

// The jobs on files, one per direction: the shell of files (files/) around
// the jobs on bytes (to_database, to_list).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "convert/encoding.h"
#include "convert/format/data_kind.h"
#include "convert/format/record.h"
#include "convert/import.h"
#include "convert/to_database.h"
#include "convert/to_list.h"

namespace korvel {

// What one conversion needs. The database name is code page 932 bytes and is
// shortened to fit its field.
struct ConversionRequest {
  std::filesystem::path sourcePath;
  std::string databaseName;
  std::filesystem::path outputPath;
  DataKind kind = DataKind::Birthday;
  // As on a command line: a path "-" stands for standard input as the source,
  // and for standard output as the output.
  bool dashIsStandardStream = false;
  // A list that is not code page 932 is turned into it first.
  EncodingChoice encoding = EncodingChoice::Auto;
  // A vCard or iCalendar source becomes a list first, as these say.
  ImportOptions import{};
};

enum class RunStage { Started, Finished };

// Told Started when a run begins and Finished when it ends, whether or not it
// succeeded, so a status line never stays on "busy" after a failure.
using StatusCallback = std::function<void(RunStage)>;

// What a conversion of files wrote, and how many names the output file that
// it replaced had (see OutputFile::NamesOfReplacedFile).
struct ConversionResult : ConversionSummary {
  std::uint64_t namesOfReplacedFile = 1;
  SourceFormat format = SourceFormat::List;
  ImportCounts imported{};  // of a source that is not a list
};

// Writes the database of `request`, reading the source list three times (a
// source that can be read only once is kept in a private spool meanwhile).
// Throws ConvertError; on any failure an existing output file stays as it was.
ConversionResult Convert(const ConversionRequest& request, const StatusCallback& status = {});

// What a reading of a source by ForEachRecord took (of a vCard or iCalendar
// source), and the first line of a list whose lines end in carriage returns
// alone (see LineEndWatch).
struct RecordsRead {
  ImportCounts imported{};
  std::optional<std::string> carriageReturnLine;
};

// Calls `visit` for each record the source list yields for `kind`, in file order,
// reading it once; with `dashIsStandardInput`, "-" is standard input. A vCard
// or iCalendar source gives the records of its list.
RecordsRead ForEachRecord(const std::filesystem::path& sourcePath, DataKind kind,
                          const std::function<void(const Record&)>& visit, bool dashIsStandardInput = false,
                          EncodingChoice encoding = EncodingChoice::Auto, const ImportOptions& import = {});

// What one reading back needs.
struct ListRequest {
  std::filesystem::path databasePath;      // "-": standard input
  std::filesystem::path outputPath = "-";  // "-": standard output
  UncarriedPolicy policy = UncarriedPolicy::Refuse;
  // UTF-8 refuses, before any of the list is final, a record whose line would
  // not come back from it as the same bytes (as ReadBackOptions does).
  WrittenEncoding encoding = WrittenEncoding::Cp932;
  ExportFormat format = ExportFormat::List;
  // Where the list for standard output goes instead, when the front end shows
  // it there itself: as text, on a Windows console, which takes no bytes.
  ByteSink* standardOutput = nullptr;
};

// What a reading back of files wrote.
struct ListResult : ListOutcome {
  std::uint64_t namesOfReplacedFile = 1;  // as in ConversionResult
};

// Reads the database file of `request` strictly and writes the list that gives
// its records again (the read-back of to_list.h over the file). When the
// outcome is not written, no file is made or touched. Throws ConvertError
// (PdbFormatError for a damaged database).
ListResult ConvertToList(const ListRequest& request);

// What the database file at `path` ("-": standard input) is (pdb2tbl --info);
// throws as ConvertToList does.
PdbSummary DescribeDatabaseFile(const std::filesystem::path& path);

}  // namespace korvel
