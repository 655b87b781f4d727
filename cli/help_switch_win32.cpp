// How a user asks a program for help on Windows: "/?", as the system's own
// commands take it, besides -h and --help.
#include "cli/help_switch.h"

namespace korvel::cli {

bool IsSystemHelpSwitch(std::string_view arg) { return arg == "/?"; }

}  // namespace korvel::cli
