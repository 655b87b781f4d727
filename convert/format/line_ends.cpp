#include "convert/format/line_ends.h"

#include <algorithm>
#include <cstring>

#include "convert/format/palm_db.h"

namespace korvel {

void LineEndWatch::See(std::string_view run) {
  if (lineFeed_) return;
  // Mostly found in the first line of the first run, and then never looked for again.
  if (std::memchr(run.data(), '\n', run.size()) != nullptr) {
    lineFeed_ = true;
    return;
  }
  if (carriageReturn_) return;
  const std::size_t end = std::min(run.find('\r'), run.size());
  carriageReturn_ = end < run.size();
  const std::size_t room = kShownBytes + 1 - std::min(head_.size(), kShownBytes + 1);
  head_.append(run.substr(0, std::min(end, room)));
}

std::optional<std::string> LineEndWatch::FirstCarriageReturnLine() const {
  if (lineFeed_ || !carriageReturn_) return std::nullopt;
  std::string shown = WholeCharactersWithin(head_, kShownBytes);
  if (shown.size() < head_.size()) shown += "...";
  return shown;
}

}  // namespace korvel
