#include "convert/files/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "convert/error.h"
#include "convert/format/pdb_reader.h"
#include "convert/format/source_list.h"
#include "convert/messages/pdb_faults.h"

namespace korvel {
namespace fs = std::filesystem;
using messages::Msg;
namespace {

// Reads of 64 KiB at offsets that are multiples of it: unaligned ones copy
// across an extra page. A large list is read in 1 MiB: from ext4's cache,
// three passes over a list of 40-70 MB take some 8-20 % less time so (on
// tmpfs the two are alike). A larger buffer costs a fault for each of its
// pages in each pass, some 1 ms in all for 1 MiB, which the fewer reads win
// back only from about 10 MB on.
constexpr std::size_t kReadBytes = std::size_t{64} * 1024;
constexpr std::size_t kLargeListReadBytes = std::size_t{1024} * 1024;
constexpr std::uint64_t kLargeListBytes = std::uint64_t{16} << 20;
static_assert(kLargeListReadBytes % kReadBytes == 0);
// Room before the read area for the unfinished end of the previous read, which
// is less than one piece.
constexpr std::size_t kCarryBytes = 1024;
static_assert(kCarryBytes >= kMaxPieceBytes);
// A pipe's first block, read for detection, goes whole into the first read.
static_assert(kDetectionBytes <= kReadBytes);
constexpr std::size_t kWriteBufferBytes = std::size_t{64} * 1024;
// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;

const fs::path kDash("-");

// How much each read of a source list asks for: see kLargeListReadBytes.
std::size_t ListReadBytesFor(const platform::FileHandle& file) {
  const std::optional<std::uint64_t> size = platform::RegularFileSize(file);
  return size && *size >= kLargeListBytes ? kLargeListReadBytes : kReadBytes;
}

bool IsDash(const fs::path& path, bool dashIsStandardStream) { return dashIsStandardStream && path == kDash; }

// True when `path`, or a link on the way from it to its final target, names a
// descriptor that was not open when the program started.
bool LeadsToDescriptorNotOpenAtStart(fs::path path) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    if (platform::NamesDescriptorNotOpenAtStart(path)) return true;
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return false;
    const fs::path next = fs::read_symlink(path, error);
    if (error) return false;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return false;
}

platform::FileHandle OpenedSource(const fs::path& path) {
  std::error_code error;
  platform::FileHandle file = platform::OpenForReading(path, error);
  if (error) ThrowSystemError(Msg::CannotOpenSource, path, error);
  return file;
}

// The file that `path` names as a source, for the cleanup of hidden files to
// spare: standard input for "-".
fs::path FileThatIsRead(const fs::path& path, bool dashIsStandardInput) {
  return IsDash(path, dashIsStandardInput) ? fs::path("/dev/stdin") : path;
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

std::unique_ptr<ListPass> SourceFile::Pass() { return std::make_unique<LineReader>(*this); }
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

LineReader::LineReader(SourceFile& source) : path_(source.path()) {
  const bool firstPass = !source.firstPassBegun_;
  source.firstPassBegun_ = true;
  if (firstPass && source.Imports()) {
    source_ = &source;
    importer_ = std::make_unique<Importer>(source.format_, source.import_.kind, source.import_.options, path_);
    raw_.resize(kReadBytes);
  } else if (firstPass && source.Transcodes()) {
    source_ = &source;
    transcoder_ = std::make_unique<ListTranscoder>(source.detection_, path_);
    // Turning the text costs far more than its reads.
    raw_.resize(kReadBytes);
    turnsUtf8Restart_ = !source.isStream_ && source.passes_ == SourceFile::Passes::Several && !source.spool_;
  }
  if (source.stream_.IsOpen()) {
    owned_ = std::move(source.stream_);
    head_ = std::move(source.head_);
    copyTo_ = source.spool_.get();
  } else if (!source.isStream_ && !(source.spool_ && !firstPass)) {
    owned_ = OpenedSource(path_);
    if (firstPass) copyTo_ = source.spool_.get();
  } else if (source.spool_) {
    file_ = &source.spool_->Rewound();
  } else {
    throw ConvertError(Msg::SourceReadOnce, {.path = path_});
  }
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
    if (sourceEnded_) source_->importCounts_ = importer_->counts();
  }
  const std::size_t count = std::min(readBytes_, imported_.size() - importedTaken_);
  std::memcpy(area, imported_.data() + importedTaken_, count);
  importedTaken_ += count;
  atEof_ = count == 0;
  return count;
}

std::size_t LineReader::Transcoded(std::size_t got, char* area) {
  const std::size_t produced = transcoder_->Transcode(std::string_view(raw_.data(), got), atEof_, area);
  source_->detection_ = transcoder_->detection();
  if (transcoder_->TurnedUtf8() && turnsUtf8Restart_) throw ListTurnedUtf8{};
  if (!source_->detection_.undecided && source_->detection_.encoding == ListEncoding::Cp932) transcoder_.reset();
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

OutputFile::OutputFile(const fs::path& path, const fs::path& input, bool dashIsStandardStream, Direct direct)
    : path_(path), input_(FileThatIsRead(input, dashIsStandardStream)), buffer_(kWriteBufferBytes) {
  if (IsDash(path, dashIsStandardStream)) {
    std::error_code error;
    file_.handle = platform::StandardOutput(error);
    if (error) ThrowSystemError(Msg::CannotCreateOutput, path, error);
  } else {
    // A device would take the bytes and leave no file behind.
    if (platform::IsDeviceName(path)) throw ConvertError(Msg::OutputIsDevice, {.path = path});
    OpenTarget(direct);
  }
}

bool OutputFile::WritesToTerminal() const { return !replacesTarget_ && platform::IsTerminal(file_.handle); }

// Follows links one by one, so that a dangling link leads to the file it
// names and an open descriptor anywhere on the way is taken as it is.
void OutputFile::OpenTarget(Direct direct) {
  target_ = path_;
  for (int links = 0;; ++links) {
    if (platform::NamesDescriptorNotOpenAtStart(target_))
      throw ConvertError(Msg::OutputDescriptorNotOpen, {.path = path_});
    file_.handle = platform::AlreadyOpen(target_);
    if (file_.handle.IsOpen()) {
      if (direct == Direct::LeftUnopened) file_.handle = {};
      return;
    }
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target_, error))) break;
    if (links == kMaxLinks) {
      ThrowSystemError(Msg::CannotCreateOutput, path_, std::make_error_code(std::errc::too_many_symbolic_link_levels));
    }
    const fs::path next = fs::read_symlink(target_, error);
    if (error) ThrowSystemError(Msg::CannotCreateOutput, path_, error);
    target_ = next.is_absolute() ? next : target_.parent_path() / next;
  }
  std::error_code error;
  const fs::file_status status = fs::status(target_, error);
  if (fs::is_directory(status))
    ThrowSystemError(Msg::CannotCreateOutput, path_, std::make_error_code(std::errc::is_a_directory));
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    if (direct == Direct::LeftUnopened) return;
    file_.handle = platform::OpenExistingForWriting(target_, error);
    if (error) ThrowSystemError(Msg::CannotCreateOutput, path_, error);
    return;
  }
  if (fs::exists(status) && !platform::MayWrite(target_)) throw ConvertError(Msg::OutputReadOnly, {.path = path_});
  targetExists_ = fs::exists(status);
  CreateUnfinishedBeside();
  if (targetExists_) {
    platform::TakeOwnerAndMode(file_, target_);
    namesOfTarget_ = platform::NameCount(target_);
  }
}

void OutputFile::CreateUnfinishedBeside() {
  std::error_code error;
  const std::u8string name = target_.filename().u8string();
  file_ = platform::CreateUnfinished(target_.parent_path(), std::string(name.begin(), name.end()),
                                     platform::Access::Shared, input_, error);
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
    ThrowSystemError(Msg::CannotCreateOutput, path_, error);
  }
  // The whole file system, not the folder: said of the output itself.
  if (error == std::errc::read_only_file_system) {
    ThrowSystemError(targetExists_ ? Msg::CannotReplaceOutput : Msg::CannotCreateOutput, path_, error);
  }
  if (error) {
    throw ConvertError(Msg::CannotCreateTemporary, {.path = path_, .folder = target_.parent_path(), .reason = error});
  }
  replacesTarget_ = true;
  if (!file_.name.empty()) cleanup_.RemoveOnInterrupt(file_.name);
}

OutputFile::~OutputFile() {
  if (replacesTarget_ && !committed_) platform::Discard(file_);
}

void OutputFile::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (buffered_ + bytes.size() > buffer_.size()) FlushBuffer();
  // Large writes, as gathered ones are, need no copy of their own.
  if (bytes.size() >= buffer_.size() / 2 && buffered_ == 0) {
    WriteThrough(bytes);
    return;
  }
  std::memcpy(buffer_.data() + buffered_, bytes.data(), bytes.size());
  buffered_ += bytes.size();
}

void OutputFile::FlushBuffer() {
  WriteThrough(std::string_view(buffer_.data(), buffered_));
  buffered_ = 0;
}

void OutputFile::WriteThrough(std::string_view bytes) {
  std::error_code error;
  platform::WriteAll(file_.handle, bytes, error);
  if (error) ThrowSystemError(Msg::CannotWriteOutput, path_, error);
}

void OutputFile::Commit() {
  FlushBuffer();
  if (replacesTarget_) {
    std::error_code error;
    // Only a regular file can be synced; a pipe or device has nothing to keep.
    platform::FlushToDisk(file_.handle, error);
    if (error) ThrowSystemError(Msg::CannotWriteOutput, path_, error);
    platform::Publish(file_, target_, error);
    if (error) ThrowSystemError(targetExists_ ? Msg::CannotReplaceOutput : Msg::CannotCreateOutput, path_, error);
    cleanup_.Forget();
  }
  committed_ = true;
}

namespace {

// A regular database file read front to back: what the reader takes lies in
// one buffer, which grows only to the largest piece taken (the record list).
class DatabaseStream {
 public:
  DatabaseStream(const platform::FileHandle& file, const fs::path& path)
      : file_(file), path_(path), buffer_(kMostTakenAtOnce + kReadBytes) {}

  std::string_view operator()(std::size_t count) {
    if (end_ - begin_ < count) Fill(count);
    const std::string_view taken(buffer_.data() + begin_, count);
    begin_ += count;
    return taken;
  }

 private:
  void Fill(std::size_t count) {
    const std::size_t kept = end_ - begin_;
    if (buffer_.size() < count + kReadBytes) Grow(count + kReadBytes);
    std::memmove(buffer_.data(), buffer_.data() + begin_, kept);
    begin_ = 0;
    end_ = kept;
    while (end_ < count) {
      std::error_code error;
      const std::size_t got = platform::Read(file_, buffer_.data() + end_, buffer_.size() - end_, error);
      if (error) ThrowSystemError(Msg::CannotReadDatabase, path_, error);
      if (got == 0) throw ConvertError(Msg::DatabaseChanged, {.path = path_});
      end_ += got;
    }
  }

  void Grow(std::size_t size) {
    ByteBuffer grown(size);
    std::memcpy(grown.data() + begin_, buffer_.data() + begin_, end_ - begin_);
    buffer_ = std::move(grown);
  }

  const platform::FileHandle& file_;
  const fs::path& path_;
  ByteBuffer buffer_;  // each reading fills it from the file before it is read
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

DatabaseFile::DatabaseFile(const fs::path& path, bool dashIsStandardInput) : path_(path) {
  std::error_code error;
  const bool standardInput = IsDash(path_, dashIsStandardInput);
  if (!standardInput && LeadsToDescriptorNotOpenAtStart(path_))
    throw ConvertError(Msg::DatabaseDescriptorNotOpen, {.path = path_});
  file_ = standardInput ? platform::StandardInput(error) : platform::OpenForReading(path_, error);
  if (error) ThrowSystemError(Msg::CannotOpenDatabase, path_, error);
  // Standard input is read from where it stands, once, even when it is a file.
  if (!standardInput) size_ = platform::RegularFileSize(file_);
}

PdbSummary DatabaseFile::Read(const RecordVisitor& visit) {
  if (size_) {
    stampBeforeReading_ = platform::StampOf(file_);
    std::error_code error;
    platform::Rewind(file_, error);
    if (error) ThrowSystemError(Msg::CannotReadDatabase, path_, error);
    DatabaseStream stream(file_, path_);
    return NamingTheFile(path_, [&] { return ReadPdb(stream, *size_, visit); });
  }
  if (!whole_) {
    // One chunk past the limit is enough to know the file is too large.
    std::string bytes;
    std::vector<char> chunk(kReadBytes);
    while (bytes.size() <= kMaxPdbFileBytes) {
      std::error_code error;
      const std::size_t got = platform::Read(file_, chunk.data(), chunk.size(), error);
      if (error) ThrowSystemError(Msg::CannotReadDatabase, path_, error);
      if (got == 0) break;
      bytes.append(chunk.data(), got);
    }
    whole_ = std::move(bytes);
  }
  DatabaseBytes bytes(*whole_);
  return NamingTheFile(path_, [&] { return ReadPdb(bytes, whole_->size(), visit); });
}

// What is held in memory cannot change; a file that another program
// writes meanwhile shows it in its stamp.
void DatabaseFile::RefuseIfChangedSince(const PdbSummary& read) {
  if (!size_) return;
  const std::optional<platform::FileStamp> now = platform::StampOf(file_);
  if (now && stampBeforeReading_ && now->SameAs(*stampBeforeReading_) && !now->recent) return;
  bool same = false;
  try {
    same = ReadTheSame(Read([](const PdbSummary&, std::size_t, std::span<const PdbRecord>) {}), read);
  } catch (const PdbFormatError&) {
    // A file that was read whole a moment ago and is damaged now was written meanwhile.
  }
  if (!same) throw ConvertError(Msg::DatabaseChanged, {.path = path_});
}

bool OutputIsInput(const fs::path& input, const fs::path& output, bool dashIsStandardStream) {
  using platform::StandardStream;
  const bool fromStandardInput = IsDash(input, dashIsStandardStream);
  const bool toStandardOutput = IsDash(output, dashIsStandardStream);
  if (fromStandardInput && toStandardOutput) return platform::StandardStreamsAreOneFile();
  if (fromStandardInput) return platform::SameFile(StandardStream::Input, output);
  if (toStandardOutput) return platform::SameFile(StandardStream::Output, input);
  return platform::SameFile(input, output);
}

void RefuseOutputThatIsInput(const fs::path& input, const fs::path& output, bool dashIsStandardStream, Msg step) {
  if (OutputIsInput(input, output, dashIsStandardStream)) throw ConvertError(step, {.path = output});
}

}  // namespace korvel
