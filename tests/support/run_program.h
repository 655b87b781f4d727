#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvel::test {

struct ProgramResult {
  int exitCode;  // 128 + the signal's number when a signal ended it
  std::string out;
  std::string err;
};

// Runs `command` (the program and its arguments) in `folder`, with its standard
// output and error captured; `shellPrefix`, a bash snippet, runs before it there.
ProgramResult RunProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                         const std::string& shellPrefix = "");

// Put before a command, runs it as an unprivileged user when the tests run as
// root (as CI does), so that permissions apply; empty otherwise.
std::vector<std::string> AsUnprivilegedUser();

}  // namespace korvel::test
