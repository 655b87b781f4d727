#include "convert/files/source_file.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "convert/error.h"
#include "convert/files/given_paths.h"
#include "convert/format/source_list.h"
#include "convert/platform/interrupts.h"

namespace korvel {
namespace fs = std::filesystem;
using files::FileThatIsRead;
using files::IsDash;
using files::kReadBytes;
using files::kWriteBufferBytes;
using files::LeadsToDescriptorNotOpenAtStart;
using messages::Msg;
namespace {

// A large list is read in 1 MiB: from ext4's cache, three passes over a list
// of 40-70 MB take some 8-20 % less time so (on tmpfs the two are alike). A
// larger buffer costs a fault for each of its pages in each pass, some 1 ms
// in all for 1 MiB, which the fewer reads win back only from about 10 MB on.
constexpr std::size_t kLargeListReadBytes = std::size_t{1024} * 1024;
constexpr std::uint64_t kLargeListBytes = std::uint64_t{16} << 20;
static_assert(kLargeListReadBytes % kReadBytes == 0);
// Room before the read area for the unfinished end of the previous read, which
// is less than one piece.
constexpr std::size_t kCarryBytes = 1024;
static_assert(kCarryBytes >= kMaxPieceBytes);
// A pipe's first block, read for detection, goes whole into the first read.
static_assert(kDetectionBytes <= kReadBytes);

// How much each read of a source list asks for: see kLargeListReadBytes.
std::size_t ListReadBytesFor(const platform::FileHandle& file) {
  const std::optional<std::uint64_t> size = platform::RegularFileSize(file);
  return size && *size >= kLargeListBytes ? kLargeListReadBytes : kReadBytes;
}

platform::FileHandle OpenedSource(const fs::path& path) {
  std::error_code error;
  platform::FileHandle file = platform::OpenForReading(path, error);
  if (error) ThrowSystemError(Msg::CannotOpenSource, path, error);
  return file;
}

platform::UnfinishedFile CreatedSpool(const fs::path& source, const fs::path& folder, const fs::path& spare) {
  std::error_code error;
  platform::UnfinishedFile spool =
      platform::CreateUnfinished(folder, "spool", platform::Access::OwnerOnly, spare, error);
  if (error) throw ConvertError(Msg::CannotCreateSpool, {.path = source, .folder = folder, .reason = error});
  return spool;
}

}  // namespace

// A private copy of a source that can be read only once.
class Spool {
 public:
  Spool(const fs::path& source, const fs::path& spare)
      : source_(source), folder_(platform::TemporaryFolder()), file_(CreatedSpool(source, folder_, spare)) {
    if (!file_.name.empty()) cleanup_.RemoveOnInterrupt(file_.name);
  }
  ~Spool() { platform::Discard(file_); }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // The bound holds for all that the source gives, kept or not.
  void Count(std::size_t bytes) {
    bytes_ += bytes;
    if (bytes_ > kMaxSpoolBytes) throw ConvertError(Msg::SpoolTooLarge, {.path = source_});
  }

  // Keeps the pieces of `run` (whole pieces, as a pass cuts them) that start a
  // record line: no pass looks at any other, and comment lines are most of a
  // list's bytes. A kept piece is cut the same when read back: it ends at its
  // line feed, at kMaxPieceBytes, or at the end of the list.
  void AppendRecordPieces(std::string_view run) {
    std::size_t kept = 0;  // where the record pieces after the last one dropped begin
    for (std::size_t at = 0; at < run.size();) {
      const bool record = StartsRecordLine(run[at]);
      if (!record && at > kept) Append(run.substr(kept, at - kept));
      at += PieceLength(run.substr(at), true);
      if (!record) kept = at;
    }
    if (run.size() > kept) Append(run.substr(kept));
  }

  const platform::FileHandle& Rewound() {
    WritePending();
    std::error_code error;
    platform::Rewind(file_.handle, error);
    if (error) Fail(error);
    return file_.handle;
  }

 private:
  static constexpr std::size_t kPageBytes = 4096;

  // What is kept goes out in whole blocks: writes that cut the file's pages
  // cost the system about twice as much, to write and to read back.
  void Append(std::string_view bytes) {
    if (pendingBytes_ == 0 && bytes.size() % kPageBytes == 0) {
      WriteOut(bytes);
      return;
    }
    while (!bytes.empty()) {
      const std::size_t taken = std::min(bytes.size(), pending_.size() - pendingBytes_);
      std::memcpy(pending_.data() + pendingBytes_, bytes.data(), taken);
      pendingBytes_ += taken;
      bytes.remove_prefix(taken);
      if (pendingBytes_ == pending_.size()) WritePending();
    }
  }

  void WriteOut(std::string_view bytes) {
    std::error_code error;
    platform::WriteAll(file_.handle, bytes, error);
    if (error) Fail(error);
  }

  void WritePending() {
    WriteOut(std::string_view(pending_.data(), pendingBytes_));
    pendingBytes_ = 0;
  }

  [[noreturn]] void Fail(const std::error_code& error) const {
    throw ConvertError(Msg::CannotSpoolSource, {.path = source_, .folder = folder_, .reason = error});
  }

  fs::path source_;
  fs::path folder_;
  platform::InterruptCleanup cleanup_;
  platform::UnfinishedFile file_;
  std::uint64_t bytes_ = 0;
  ByteBuffer pending_{kWriteBufferBytes};
  std::size_t pendingBytes_ = 0;
};

SourceFile::SourceFile(const fs::path& path, bool dashIsStandardInput, Passes passes, EncodingChoice encoding,
                       const SourceImport& import)
    : path_(path), readFile_(FileThatIsRead(path, dashIsStandardInput)), passes_(passes), import_(import) {
  import_.options.encoding = encoding;
  std::error_code error;
  if (IsDash(path, dashIsStandardInput)) {
    stream_ = platform::StandardInput(error);
    if (error) ThrowSystemError(Msg::CannotOpenSource, path, error);
    isStream_ = true;
  } else {
    if (LeadsToDescriptorNotOpenAtStart(path)) throw ConvertError(Msg::SourceDescriptorNotOpen, {.path = path});
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status))
      ThrowSystemError(Msg::CannotReadSource, path, std::make_error_code(std::errc::is_a_directory));
    if (fs::is_fifo(status)) {
      stream_ = OpenedSource(path);
      isStream_ = true;
    } else if (fs::exists(status) && !fs::is_regular_file(status)) {
      throw ConvertError(Msg::SourceNotRegularFile, {.path = path});
    }
  }
  // A pipe's spool is made before its first block is waited for, so that an
  // interruption meanwhile finds it to remove.
  if (isStream_ && passes == Passes::Several) spool_ = std::make_unique<Spool>(path, readFile_);
  Detect(encoding);
  // A regular file that turns out UTF-8 only after its first block is read again instead.
  if (!isStream_ && passes == Passes::Several && (Imports() || (Transcodes() && !detection_.undecided))) {
    spool_ = std::make_unique<Spool>(path, readFile_);
  }
}

SourceFile::~SourceFile() = default;

std::unique_ptr<ListPass> SourceFile::Pass() { return std::make_unique<LineReader>(path_, NextPass()); }

// The first pass turns or imports what is not a code page 932 list, and
// takes the stream that detection opened (a pipe, or a regular file whose
// first block it read) or opens the file; it fills the spool where there is
// one. A later pass reads the spool, or opens a regular file anew; a source
// that can be read only once and has no spool is not read again.
SourcePass SourceFile::NextPass() {
  const bool firstPass = !firstPassBegun_;
  firstPassBegun_ = true;
  SourcePass pass;
  if (firstPass && Imports()) {
    pass.importer = std::make_unique<Importer>(format_, import_.kind, import_.options, path_);
    pass.importCounts = &importCounts_;
  } else if (firstPass && Transcodes()) {
    pass.transcoder = std::make_unique<ListTranscoder>(detection_, path_);
    pass.detected = &detection_;
    pass.turnsUtf8Restart = !isStream_ && passes_ == Passes::Several && !spool_;
  }
  if (stream_.IsOpen()) {
    pass.file = std::move(stream_);
    pass.head = std::move(head_);
    pass.copyTo = spool_.get();
  } else if (!isStream_ && !(spool_ && !firstPass)) {
    pass.file = OpenedSource(path_);
    if (firstPass) pass.copyTo = spool_.get();
  } else if (spool_) {
    pass.spool = &spool_->Rewound();
  } else {
    throw ConvertError(Msg::SourceReadOnce, {.path = path_});
  }
  return pass;
}
namespace {

// Reads up to `size` bytes, more than one read where a pipe gives less.
std::string HeadOf(const platform::FileHandle& file, const fs::path& path, std::size_t size, bool& whole) {
  std::string head(size, '\0');
  std::size_t got = 0;
  whole = false;
  while (got < size) {
    std::error_code error;
    const std::size_t read = platform::Read(file, head.data() + got, size - got, error);
    if (error) ThrowSystemError(Msg::CannotReadSource, path, error);
    if (read == 0) {
      whole = true;
      break;
    }
    got += read;
  }
  head.resize(got);
  return head;
}

}  // namespace

// A source costs one look at its first block, which tells its format and a
// list's encoding; a list told to be code page 932 costs none.
void SourceFile::Detect(EncodingChoice encoding) {
  const FormatChoice from = import_.options.from;
  if (encoding == EncodingChoice::Cp932 && from == FormatChoice::List) return;
  bool whole = false;
  if (isStream_) {
    head_ = HeadOf(stream_, path_, kDetectionBytes, whole);
    DetectIn(encoding, whole);
    return;
  }
  // The first pass goes on from this look, with the same handle. A small
  // list's look takes what it holds and a byte to see its end, no more: a
  // block of its own would grow the heap for the run, and a run is short.
  stream_ = OpenedSource(path_);
  std::error_code sizeError;
  const std::uintmax_t size = fs::file_size(path_, sizeError);
  const std::size_t look = sizeError || size >= kDetectionBytes ? kDetectionBytes : static_cast<std::size_t>(size) + 1;
  head_ = HeadOf(stream_, path_, look, whole);
  DetectIn(encoding, whole);
}

void SourceFile::DetectIn(EncodingChoice encoding, bool whole) {
  format_ = DetectSourceFormat(head_, path_, import_.options.from);
  detection_ = Imports() ? Detection{} : DetectEncoding(head_, whole, encoding);
}

void SourceFile::ReadAgainAsUtf8() {
  detection_ = {ListEncoding::Utf8, 0, true};
  firstPassBegun_ = false;
  spool_ = std::make_unique<Spool>(path_, readFile_);
}

LineReader::LineReader(const fs::path& path)
    : path_(path),
      owned_(OpenedSource(path)),
      readBytes_(ListReadBytesFor(owned_)),
      buffer_(kCarryBytes + readBytes_) {}

LineReader::LineReader(const fs::path& path, SourcePass&& pass)
    : path_(path),
      owned_(std::move(pass.file)),
      file_(pass.spool ? pass.spool : &owned_),
      copyTo_(pass.copyTo),
      detected_(pass.detected),
      importCounts_(pass.importCounts),
      head_(std::move(pass.head)),
      transcoder_(std::move(pass.transcoder)),
      turnsUtf8Restart_(pass.turnsUtf8Restart),
      importer_(std::move(pass.importer)) {
  // Turning the text costs far more than its reads.
  if (transcoder_ || importer_) raw_.resize(kReadBytes);
  readBytes_ = transcoder_ || importer_ ? raw_.size() : ListReadBytesFor(*file_);
  buffer_ = ByteBuffer(kCarryBytes + readBytes_ + ListTranscoder::kMaxHeldBytes);
}

LineReader::~LineReader() = default;

void LineReader::Refill() {
  const std::size_t carried = end_ - begin_;
  std::memmove(buffer_.data() + kCarryBytes - carried, buffer_.data() + begin_, carried);
  begin_ = kCarryBytes - carried;
  end_ = kCarryBytes;
  char* const area = buffer_.data() + kCarryBytes;
  if (importer_) {
    const std::size_t got = Imported(area);
    if (copyTo_) copyTo_->Count(got);
    end_ += got;
    return;
  }
  // A list that is turned into code page 932 is read beside the buffer.
  std::size_t got = ReadRaw(transcoder_ ? raw_.data() : area);
  // A pipe may give less than was asked; only nothing at all is its end.
  atEof_ = got == 0;
  if (transcoder_) got = Transcoded(got, area);
  if (copyTo_) copyTo_->Count(got);
  end_ += got;
}

// The next bytes of the file: what detection read, then reads of readBytes_.
std::size_t LineReader::ReadRaw(char* to) {
  std::size_t got = head_.size();
  if (got > 0) {
    std::memcpy(to, head_.data(), got);
    head_ = std::string();
    return got;
  }
  std::error_code error;
  got = platform::Read(*file_, to, readBytes_, error);
  if (error) ThrowSystemError(Msg::CannotReadSource, path_, error);
  return got;
}

// The list lines of an import, a read's worth at a time: the source is
// read on only when those of its last read are all taken.
std::size_t LineReader::Imported(char* area) {
  while (importedTaken_ == imported_.size() && !sourceEnded_) {
    const std::size_t got = ReadRaw(raw_.data());
    sourceEnded_ = got == 0;
    imported_.clear();
    importedTaken_ = 0;
    importer_->Import(std::string_view(raw_.data(), got), sourceEnded_, imported_);
    if (sourceEnded_) *importCounts_ = importer_->counts();
  }
  const std::size_t count = std::min(readBytes_, imported_.size() - importedTaken_);
  std::memcpy(area, imported_.data() + importedTaken_, count);
  importedTaken_ += count;
  atEof_ = count == 0;
  return count;
}

std::size_t LineReader::Transcoded(std::size_t got, char* area) {
  const std::size_t produced = transcoder_->Transcode(std::string_view(raw_.data(), got), atEof_, area);
  *detected_ = transcoder_->detection();
  if (transcoder_->TurnedUtf8() && turnsUtf8Restart_) throw ListTurnedUtf8{};
  if (!detected_->undecided && detected_->encoding == ListEncoding::Cp932) transcoder_.reset();
  return produced;
}

bool LineReader::NextRun(std::string_view& run) {
  for (;;) {
    const std::string_view held(buffer_.data() + begin_, end_ - begin_);
    const std::size_t whole = atEof_ ? held.size() : WholePiecesLength(held);
    if (whole > 0) {
      run = held.substr(0, whole);
      begin_ += whole;
      if (copyTo_) copyTo_->AppendRecordPieces(run);
      return true;
    }
    if (atEof_) return false;
    Refill();
  }
}

}  // namespace korvel
