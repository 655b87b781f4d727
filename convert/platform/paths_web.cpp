#include "convert/platform/paths.h"

namespace korvel::platform {

// A browser hands the page a file's name alone, never its folder; "/" is the
// one character that no system allows in a name.
std::string_view PathSeparators() { return "/"; }

}  // namespace korvel::platform
