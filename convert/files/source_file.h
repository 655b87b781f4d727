#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/encoding.h"
#include "convert/format/byte_sink.h"
#include "convert/format/list_source.h"
#include "convert/format/source_list.h"
#include "convert/import.h"
#include "convert/platform/files.h"

namespace korvel {

class Spool;

// One pass over a source as SourceFile plans it: what it reads, what its
// first pass turns the bytes into and keeps, and where that pass tells what
// it found.
struct SourcePass {
  // What it reads: `file`, after `head` (what detection read of it), or else
  // `spool`, a source's private copy.
  platform::FileHandle file;
  std::string head;
  const platform::FileHandle* spool = nullptr;
  Spool* copyTo = nullptr;  // the spool that this first pass fills
  // The first pass over a list not in code page 932 turns it, and over a
  // vCard or iCalendar file imports it.
  std::unique_ptr<ListTranscoder> transcoder;
  bool turnsUtf8Restart = false;  // an undecided list that turns UTF-8 must be read again
  std::unique_ptr<Importer> importer;
  // Where it tells what it found: the encoding, what the import took.
  Detection* detected = nullptr;
  ImportCounts* importCounts = nullptr;
};

// What an import of a vCard or iCalendar source takes: the kind of its dates, and how.
struct SourceImport {
  DataKind kind = DataKind::Birthday;
  ImportOptions options{};
};

// The source list of one run. A regular file is opened anew for each pass. A
// pipe, a FIFO or standard input can be read only once: when it is to be read
// again, the first pass copies its record lines into a private spool, which
// the later passes read: they give the pieces that start a record line, and
// no others. Any other kind of file is refused.
//
// A list in UTF-8 or UTF-16 is turned into code page 932 in its first pass,
// into the spool as well, so that the later passes read code page 932. A
// vCard or iCalendar file becomes its list the same way.
class SourceFile final : public ListSource {
 public:
  enum class Passes { One, Several };

  // With `dashIsStandardInput`, the path "-" stands for standard input.
  SourceFile(const std::filesystem::path& path, bool dashIsStandardInput, Passes passes,
             EncodingChoice encoding = EncodingChoice::Auto, const SourceImport& import = SourceImport());
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  const std::filesystem::path& path() const override { return path_; }
  // The next pass (NextPass); a source that can be read only once and has no
  // spool refuses a second.
  std::unique_ptr<ListPass> Pass() override;
  // The encoding read; after the first pass, also for a list that was undecided.
  const Detection& encoding() const { return detection_; }
  // What the source is; after the first pass of an import, what it took.
  SourceFormat format() const { return format_; }
  const ImportCounts& importCounts() const { return importCounts_; }

  // For a regular file whose first pass found UTF-8 after an ASCII first
  // block (that pass threw ListTurnedUtf8): the next first pass reads it as UTF-8.
  void ReadAgainAsUtf8();

 private:
  SourcePass NextPass();
  void Detect(EncodingChoice encoding);
  void DetectIn(EncodingChoice encoding, bool whole);
  bool Imports() const { return format_ != SourceFormat::List; }
  bool Transcodes() const { return !Imports() && (detection_.undecided || detection_.encoding != ListEncoding::Cp932); }

  std::filesystem::path path_;
  std::filesystem::path readFile_;  // what it reads: standard input for "-"
  Passes passes_;
  // Open until the first pass takes it: a pipe, or the regular file whose
  // first block detection has read (in head_).
  platform::FileHandle stream_;
  bool isStream_ = false;
  std::string head_;  // what detection read, for the first pass
  Detection detection_;
  SourceImport import_;
  SourceFormat format_ = SourceFormat::List;
  ImportCounts importCounts_;
  bool firstPassBegun_ = false;
  std::unique_ptr<Spool> spool_;
};

// Thrown by the first of several passes over a regular file that was
// undecided and turns out to be UTF-8, before anything is written.
struct ListTurnedUtf8 {};

// The most a spool takes from a pipe; no real list comes near it.
inline constexpr std::uint64_t kMaxSpoolBytes = std::uint64_t{1} << 30;

// Reads a source list piece by piece, as a 640-byte line reader would cut it:
// each piece ends after a line feed, at the end of the file, or after
// kMaxPieceBytes bytes. Binary: CR and 0x1A are ordinary bytes. Reads go
// through one large buffer, which a job takes as one run of pieces.
class LineReader final : public ListPass {
 public:
  // One pass over the regular file `path`.
  explicit LineReader(const std::filesystem::path& path);
  // The pass over the source `path` that SourceFile planned.
  LineReader(const std::filesystem::path& path, SourcePass&& pass);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The whole pieces that the buffer holds, refilled as needed.
  bool NextRun(std::string_view& run) override;

 private:
  void Refill();
  std::size_t Transcoded(std::size_t got, char* area);
  std::size_t ReadRaw(char* to);
  std::size_t Imported(char* area);

  std::filesystem::path path_;
  platform::FileHandle owned_;
  const platform::FileHandle* file_ = &owned_;
  Spool* copyTo_ = nullptr;  // the spool that this first pass fills
  Detection* detected_ = nullptr;
  ImportCounts* importCounts_ = nullptr;
  std::string head_;                            // what detection read, read first
  std::unique_ptr<ListTranscoder> transcoder_;  // for the first pass over a list not in code page 932
  std::vector<char> raw_;                       // and what it reads, before it is turned
  bool turnsUtf8Restart_ = false;               // an undecided list that turns UTF-8 must be read again
  std::unique_ptr<Importer> importer_;          // for the first pass over a vCard or iCalendar file
  std::string imported_;                        // its list lines, not yet in the buffer
  std::size_t importedTaken_ = 0;
  bool sourceEnded_ = false;
  std::size_t readBytes_ = 0;  // what each read asks for
  ByteBuffer buffer_{0};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEof_ = false;
};

}  // namespace korvel
