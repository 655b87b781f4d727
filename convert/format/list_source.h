#pragma once

#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "convert/format/list_source_fast.h"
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
