#pragma once

// Cutting a record line's piece off a run of a list and finding its text in
// one look at the line's bytes, for the passes' loops over every line.
//
// Entry: `run` holds whole pieces (its end is a piece's end) and starts with
// a record line's. TakeRecordPiece reads within `run` alone: its first 64
// bytes in blocks (the two before a text column, the two from it), then at
// most kMaxPieceBytes from the start for the text's and the piece's end. A
// run of fewer than 64 bytes, or a line feed before the text column, goes to
// the rule (TakeRecordPieceByTheRules).
// Assumes: every text column lies within the first 25 bytes; a line feed is
// a stop byte, so the text ends at or before the piece's end; every stop
// byte lies below kStopBound.
// Exit: the piece as PieceLength cuts it and its text as TextOf finds it,
// views of `run`, which is left holding what follows the piece. Builds with
// assertions check each call against the rule.

#include <cassert>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "convert/format/blocks.h"
#include "convert/format/data_kind.h"
#include "convert/format/source_list.h"

namespace korvel {

// A record line's piece, cut off the front of `run` as PieceLength cuts it,
// and its text for `kind`, as TextOf finds it there.
struct RecordPiece {
  std::string_view piece;
  std::string_view text;
};

// The rule: a plain cut and TextOf. For the few lines that the one look
// below leaves, out of the passes' loops.
[[gnu::cold]] RecordPiece TakeRecordPieceByTheRules(std::string_view& run, DataKind kind);

namespace line_rules::scans {

// The piece ends at its first line feed, a stop byte of the text too. So
// where no line feed comes before the text column, one scan from the column
// finds the text's end, and the piece's is at that byte or mostly just after
// it (CR LF): the line's bytes are looked at once.
[[gnu::always_inline]] inline RecordPiece TakeRecordPiece(std::string_view& run, DataKind kind) {
  using blocks::BlockAt;
  using blocks::kBlock;
  static_assert(kFlaggedAnniversaryTextColumn + 2 * kBlock <= 4 * kBlock,
                "the two blocks from every text column lie within the first four");
  const bool shortOrEndsEarly = run.size() < 4 * kBlock || blocks::AnyByteSet(BlockAt(run, 0) == '\n');
  const std::size_t column = shortOrEndsEarly ? std::string_view::npos : TextColumnOf(SourceLine(run), kind);
  if (column == std::string_view::npos ||
      (column > kBlock && blocks::AnyByteSet(BlockAt(run, column - kBlock) == '\n'))) {
    return TakeRecordPieceByTheRules(run, kind);
  }
  const char* const line = run.data();
  const std::size_t window = run.size() < kMaxPieceBytes ? run.size() : kMaxPieceBytes;
  // Most texts are short: one of the two blocks that start one most often ends it too.
  std::size_t textEnd = column + FirstMayBeStop(BlockAt(run, column));
  if (textEnd == column + kBlock) textEnd += FirstMayBeStop(BlockAt(run, textEnd));
  if (textEnd == column + 2 * kBlock || !IsTextStop(line[textEnd])) {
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

}  // namespace line_rules::scans

[[gnu::always_inline]] inline RecordPiece TakeRecordPiece(std::string_view& run, DataKind kind) {
#ifndef NDEBUG
  std::string_view byTheRules = run;
  const RecordPiece expected = TakeRecordPieceByTheRules(byTheRules, kind);
#endif
  const RecordPiece found = line_rules::scans::TakeRecordPiece(run, kind);
#ifndef NDEBUG
  assert(found.piece.data() == expected.piece.data() && found.piece.size() == expected.piece.size());
  assert(found.text.data() == expected.text.data() && found.text.size() == expected.text.size());
  assert(run.data() == byTheRules.data() && run.size() == byTheRules.size());
#endif
  return found;
}

}  // namespace korvel
