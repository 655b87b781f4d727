#pragma once
// What the window program answers on its command line without opening the
// window, as tbl2pdb and pdb2tbl do: --help (on Windows also /?) and --version.

#include <optional>
#include <string_view>
#include <vector>

// The exit status when `args` (without the program's name) ask for help or the
// version, which are then printed; nullopt when the window is to open. Other
// words are left to the window system, which takes options of its own.
std::optional<int> AnswerWithoutWindow(const std::vector<std::string_view>& args);
