#include "convert/platform/paths.h"

namespace korvel::platform {

std::string_view PathSeparators() { return "\\/:"; }

}  // namespace korvel::platform
