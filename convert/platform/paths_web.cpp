#include "convert/platform/paths.h"

namespace korvel::platform {

// A browser hands the page a file's name alone, never its folder; "/" is the
// one character that no system allows in a name.
std::string_view PathSeparators() { return "/"; }

// A page has no path field.
std::string PathFromPastedText(std::string_view text) { return std::string(text); }

}  // namespace korvel::platform
