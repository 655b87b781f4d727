#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "convert/format/byte_sink.h"
#include "convert/platform/files.h"
#include "convert/platform/interrupts.h"

namespace korvel {

// The database file being written. Bytes go to an unfinished file in the
// target's folder (unnamed where the system allows), which replaces the target
// only in Commit(), after the last byte is on disk; until then an existing file
// of that name is untouched, and without Commit() the unfinished file is
// removed again, also when the process is interrupted. A link is followed to
// its final target. A target that exists and is not a regular file (a device,
// a pipe, an open descriptor such as /dev/stdout) is written directly; a name
// that is a device of every folder on Windows (platform::IsDeviceName) is refused.
class OutputFile final : public ByteSink {
 public:
  // Whether a target that is written directly is opened, or left unopened
  // (ReplacesTarget() is then false and nothing may be written).
  enum class Direct { Opened, LeftUnopened };

  // `input` is the file that the run reads, which no cleanup of what killed
  // runs left may take. With `dashIsStandardStream`, the path "-" stands for
  // standard output, and as `input` for standard input.
  OutputFile(const std::filesystem::path& path, const std::filesystem::path& input, bool dashIsStandardStream = false,
             Direct direct = Direct::Opened);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes) override;
  void Commit();
  // True when the bytes go to a terminal (a console), as standard output or a
  // device given by name, which a writer of binary bytes refuses.
  bool WritesToTerminal() const;

  // The names that the replaced file had (hard links): the others than the
  // target keep the old content, as a replacement in one step cannot reach
  // them. 1 when it had no others, or nothing was replaced.
  std::uint64_t NamesOfReplacedFile() const { return namesOfTarget_; }
  // Whether the bytes go to an unfinished file that Commit() makes the target.
  bool ReplacesTarget() const { return replacesTarget_; }

 private:
  void OpenTarget(Direct direct);
  void CreateUnfinishedBeside();
  void FlushBuffer();
  void WriteThrough(std::string_view bytes);

  std::filesystem::path path_;    // as the user gave it, for messages
  std::filesystem::path target_;  // the file that Commit() replaces
  std::filesystem::path input_;
  bool replacesTarget_ = false;
  bool targetExists_ = false;
  std::uint64_t namesOfTarget_ = 1;
  platform::InterruptCleanup cleanup_;
  platform::UnfinishedFile file_;  // or, written directly, the target itself
  ByteBuffer buffer_;
  std::size_t buffered_ = 0;
  bool committed_ = false;
};

}  // namespace korvel
