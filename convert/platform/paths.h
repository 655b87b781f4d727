#pragma once

// How this system spells a path. One source file per system (paths_posix.cpp, ...).

#include <string>
#include <string_view>

namespace korvel::platform {

// The characters after which the name part of a path begins: "/" on POSIX;
// "\\", "/" and a drive's ":" on Windows.
std::string_view PathSeparators();

// The path that a path pasted into a field names, as UTF-8. On Windows a path
// in double quotes (as Explorer's "Copy as path" gives it; no file name holds
// one) is taken without them. On POSIX a file:// address (as a file manager
// copies a file) is its path, and quotes, single or double, come off only
// where the quoted name does not exist and the bare one does. Anything else
// stays as it is.
std::string PathFromPastedText(std::string_view text);

}  // namespace korvel::platform
