#pragma once

#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "convert/format/source_list.h"

namespace korvel {

// One reading of a source list from its start, in the pieces of a 640-byte
// line reader (see PieceLength).
class ListPass {
 public:
  virtual ~ListPass() = default;
  // The next run of whole pieces: it ends where a piece ends, so it is cut
  // as it stands. Valid until the following call; false at the end. A run
  // holds as many pieces as a reader has at hand, so a job loops over the
  // pieces of a run without a call for each.
  virtual bool NextRun(std::string_view& run) = 0;

  // The next piece, valid until the following call; false at the end.
  bool Next(std::string_view& piece) {
    while (run_.empty()) {
      if (!NextRun(run_)) return false;
    }
    piece = TakePiece(run_);
    return true;
  }

  // Cuts the first piece off a run.
  static std::string_view TakePiece(std::string_view& run) {
    const std::string_view piece = run.substr(0, PieceLength(run, true));
    run.remove_prefix(piece.size());
    return piece;
  }

 private:
  std::string_view run_;
};

// A record line's piece, cut off the front of `run` as ListPass::TakePiece would cut
// it, and its text for `kind`, as TextOf would find it there.
struct RecordPiece {
  std::string_view piece;
  std::string_view text;
};

// A record line's piece and its text as a plain cut and TextOf find them,
// for the few lines that the one look below leaves: out of the passes' loops.
[[gnu::cold]] RecordPiece TakeRecordPieceByTheRules(std::string_view& run, DataKind kind);

// The piece ends at its first line feed, a stop byte of the text too. So
// where no line feed comes before the text column, one scan from the column
// finds the text's end, and the piece's is at that byte or mostly just after
// it (CR LF): the line's bytes are looked at once. `run` holds whole pieces
// and starts with a record line's.
[[gnu::always_inline]] inline RecordPiece TakeRecordPiece(std::string_view& run, DataKind kind) {
  using line_rules::BlockAt;
  using line_rules::kBlock;
  // Every text column lies within the first two blocks, and the two blocks
  // that start a text within the first four.
  const bool shortOrEndsEarly = run.size() < 4 * kBlock || line_rules::AnyByteSet(BlockAt(run, 0) == '\n');
  const std::size_t column = shortOrEndsEarly ? std::string_view::npos : TextColumnOf(SourceLine(run), kind);
  if (column == std::string_view::npos ||
      (column > kBlock && line_rules::AnyByteSet(BlockAt(run, column - kBlock) == '\n'))) {
    return TakeRecordPieceByTheRules(run, kind);
  }
  const char* const line = run.data();
  const std::size_t window = run.size() < kMaxPieceBytes ? run.size() : kMaxPieceBytes;
  // Most texts are short: one of the two blocks that start one most often ends it too.
  std::size_t textEnd = column + line_rules::FirstMayBeStop(BlockAt(run, column));
  if (textEnd == column + kBlock) textEnd += line_rules::FirstMayBeStop(BlockAt(run, textEnd));
  if (textEnd == column + 2 * kBlock || !line_rules::kTextStops[static_cast<unsigned char>(line[textEnd])]) {
    textEnd = column + TextLength(std::string_view(line + column, window - column));
  }
  std::size_t pieceEnd = window;
  if (textEnd < window) {
    if (line[textEnd] == '\n') {
      pieceEnd = textEnd + 1;
    } else if (textEnd + 1 < window && std::memcmp(line + textEnd, "\r\n", 2) == 0) {
      pieceEnd = textEnd + 2;
    } else if (const void* lineFeed = std::memchr(line + textEnd + 1, '\n', window - textEnd - 1)) {
      pieceEnd = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - line) + 1;
    }
  }
  run = std::string_view(line + pieceEnd, run.size() - pieceEnd);
  return {std::string_view(line, pieceEnd), std::string_view(line + column, textEnd - column)};
}

// Calls `onRecord` with each record line of `pass` (its piece as a
// SourceLine) and its text for `kind`, passing over the other pieces.
template <class OnRecord>
void ForEachRecordLine(ListPass& pass, DataKind kind, OnRecord onRecord) {
  std::string_view run;
  while (pass.NextRun(run)) {
    while (!run.empty()) {
      if (!StartsRecordLine(run.front())) {
        ListPass::TakePiece(run);
        continue;
      }
      const RecordPiece record = TakeRecordPiece(run, kind);
      onRecord(SourceLine(record.piece), record.text);
    }
  }
}

// A source list that can be read from its start as often as a job needs.
class ListSource {
 public:
  virtual std::unique_ptr<ListPass> Pass() = 0;
  // The name that errors about the list give.
  virtual const std::filesystem::path& path() const = 0;

 protected:
  ~ListSource() = default;
};

// A whole source list in memory; the bytes must outlive it.
class ListBytes final : public ListSource {
 public:
  explicit ListBytes(std::string_view bytes, std::filesystem::path name = {}) : bytes_(bytes), name_(std::move(name)) {}
  std::unique_ptr<ListPass> Pass() override;
  const std::filesystem::path& path() const override { return name_; }

 private:
  std::string_view bytes_;
  std::filesystem::path name_;
};

}  // namespace korvel
