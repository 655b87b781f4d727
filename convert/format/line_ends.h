#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "convert/format/list_source.h"

namespace korvel {

// Lists whose lines end in a carriage return alone, as old Mac files do. The
// line rules end lines at line feeds only, so such a list reads as one long
// line and its records run together; the watch sees a pass's runs and tells.
class LineEndWatch {
 public:
  // The most bytes of the first line that FirstCarriageReturnLine shows.
  static constexpr std::size_t kShownBytes = 40;

  void See(std::string_view run);

  // When the list holds a carriage return and no line feed: its first line,
  // up to that carriage return, cut to whole characters within kShownBytes
  // and then ended by "..."; else nullopt.
  std::optional<std::string> FirstCarriageReturnLine() const;

 private:
  bool lineFeed_ = false;
  bool carriageReturn_ = false;
  // The list's first bytes, up to its first carriage return: one more than
  // is shown, so that a cut is known.
  std::string head_;
};

// A pass whose runs a watch sees on their way to the job.
class WatchedPass final : public ListPass {
 public:
  WatchedPass(ListPass& pass, LineEndWatch& watch) : pass_(pass), watch_(watch) {}
  bool NextRun(std::string_view& run) override {
    if (!pass_.NextRun(run)) return false;
    watch_.See(run);
    return true;
  }

 private:
  ListPass& pass_;
  LineEndWatch& watch_;
};

}  // namespace korvel
