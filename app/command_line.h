#pragma once
// What the window program answers on its command line without opening the
// window, as tbl2pdb and pdb2tbl do: --help (on Windows also /?) and --version.

#include <optional>
#include <string_view>
#include <vector>

#include "convert/messages/messages.h"

// The language of what the program says on the terminal: the user's, or
// English under a locale whose character set is not UTF-8 (the Japanese texts
// are UTF-8, which an EUC-JP terminal would show as noise).
korvel::messages::Language TerminalLanguage();

// The exit status when `args` (without the program's name) ask for help or the
// version, which are then printed; nullopt when the window is to open. Other
// words are left to the window system, which takes options of its own. A
// failed write is said on standard error, status 1.
std::optional<int> AnswerWithoutWindow(const std::vector<std::string_view>& args);
