#pragma once

// How this system spells a path. One source file per system (paths_posix.cpp, ...).

#include <string_view>

namespace korvel::platform {

// The characters after which the name part of a path begins: "/" on POSIX;
// "\\", "/" and a drive's ":" on Windows.
std::string_view PathSeparators();

}  // namespace korvel::platform
