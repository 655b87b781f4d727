#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What a command-line program does differently on each system: how its
// arguments arrive and how its text reaches the terminal. One source file per
// system (console_posix.cpp, console_win32.cpp) holds how text is written,
// another (entry_posix.cpp, entry_win32.cpp) the program's entry.
namespace korvel::cli {

// The program proper, which each program defines: its arguments without the
// program's own name, as UTF-8 whatever the system's code page. Returns the
// exit status.
int Main(const std::vector<std::string>& args);

// The path an argument names. Through char8_t, so that on Windows it is read as
// UTF-8 rather than in the ANSI code page; elsewhere it is the same bytes.
inline std::filesystem::path PathOf(std::string_view argument) {
  return std::filesystem::path(std::u8string(argument.begin(), argument.end()));
}

// The files that an operand names. Windows programs expand their own
// wildcards: there a "*" or "?" in the last part of `operand` stands for the
// files it matches, in order of their names, with the folder as typed, and
// none when none does. Elsewhere the shell has done it, and `operand` names
// itself.
std::vector<std::string> ExpandWildcards(std::string_view operand);

// Whether `stream` is a console that takes text rather than bytes: a Windows
// console, which shows bytes in its own code page. Never elsewhere, where a
// terminal takes the bytes as they are.
bool IsConsole(std::FILE* stream);

// Writes UTF-8 text to `stream` (stdout or stderr): to a Windows console as
// UTF-16, to a pipe from one (`| more`) in the console's code page, anywhere
// else as it is. False when it could not be written.
bool Write(std::FILE* stream, std::string_view utf8);

// Writes UTF-8 text to standard output for a window program (--help), which
// on Windows starts without a console: there to the console of the command
// prompt that started it, or where its output is redirected, and when it was
// started from the desktop, with neither, in a message box titled `caption`.
// False when it could not be shown.
bool WriteFromWindowProgram(std::string_view utf8, std::string_view caption);

// printf through Write.
[[gnu::format(printf, 2, 3)]] bool Printf(std::FILE* stream, const char* format, ...);

}  // namespace korvel::cli
