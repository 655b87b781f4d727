// How a user asks a program for help on POSIX systems: -h and --help only.
#include "cli/help_switch.h"

namespace korvel::cli {

bool IsSystemHelpSwitch(std::string_view) { return false; }

}  // namespace korvel::cli
