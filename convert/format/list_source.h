#pragma once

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
  // The next piece, valid until the following call; false at the end.
  virtual bool Next(std::string_view& piece) = 0;
  // The next piece that starts a record line, passing over the others. A
  // pass may do this without a call a piece, as the passes of a conversion
  // look at record lines alone.
  virtual bool NextRecordPiece(std::string_view& piece);
};

// NextRecordPiece over `pass`, whose own Next a final pass class inlines.
template <class Pass>
bool NextRecordPieceOf(Pass& pass, std::string_view& piece) {
  while (pass.Next(piece)) {
    if (StartsRecordLine(piece.front())) return true;
  }
  return false;
}

inline bool ListPass::NextRecordPiece(std::string_view& piece) { return NextRecordPieceOf(*this, piece); }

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
