// The user's language in a web page (and under node, which runs the page's
// module in its tests).
#include <emscripten/emscripten.h>

#include <cstring>

#include "convert/platform/language.h"

namespace korvel::platform {
namespace {

// The browser's preferred languages, best first, as navigator.languages lists
// them ("ja-JP", "en-US"); the first one we have texts for wins, as gettext
// passes over the ones it has none for. Node before 21 has no navigator.
// clang-format off
EM_JS(int, BrowserPrefersJapanese, (), {
  const nav = typeof navigator === "object" && navigator ? navigator : {};
  const languages = Array.isArray(nav.languages) && nav.languages.length ? nav.languages : [nav.language || ""];
  for (const language of languages) {
    const primary = String(language).toLowerCase().split("-")[0];
    if (primary === "ja") return 1;
    if (primary === "en") return 0;
  }
  return 0;
});
// clang-format on

}  // namespace

bool UserPrefersJapanese() { return BrowserPrefersJapanese() != 0; }

// A page has no system with words of its own: the C library's English texts,
// in either language.
std::string SystemReason(const std::error_code& error, ReasonLanguage) {
  const bool errnoValue = error.category() == std::generic_category() || error.category() == std::system_category();
  return errnoValue ? std::strerror(error.value()) : error.message();
}

}  // namespace korvel::platform
