/*
 * Gives a list in memory to a pass as a single run, and builds records and pieces with the
 * header's field functions; the texts view the caller's bytes, which must outlive them.
 */
#include "convert/format/source_list.h"

#include "convert/format/list_source.h"
#include "convert/format/record.h"

namespace korvel {
namespace {

// A list in memory is one run.
class BytePass final : public ListPass {
 public:
  explicit BytePass(std::string_view bytes) : rest_(bytes) {}
  bool NextRun(std::string_view& run) override {
    if (rest_.empty()) return false;
    run = rest_;
    // Emptied here so that the next call reports the end; an empty list gives no run.
    rest_ = {};
    return true;
  }

 private:
  std::string_view rest_;
};

}  // namespace

bool IsRecordLine(const SourceLine& line) { return StartsRecordLine(static_cast<char>(line.at(0))); }

Record RecordOf(const SourceLine& line, DataKind kind) {
  return Record{YearOf(line), MonthOf(line), DayOf(line), TextOf(line, kind)};
}

RecordPiece TakeRecordPieceByTheRules(std::string_view& run, DataKind kind) {
  const SourceLine line(ListPass::TakePiece(run));
  return {line.bytes(), TextOf(line, kind)};
}

std::unique_ptr<ListPass> ListBytes::Pass() { return std::make_unique<BytePass>(bytes_); }

}  // namespace korvel
