#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvel::test {

struct ProgramResult {
  int exitCode;  // 128 + the signal's number when a signal ended it
  std::string out;
  std::string err;
};

// How a program is started.
struct Launch {
  std::string shellPrefix = "";  // a bash snippet run first, in the folder
  // As nobody:nogroup through setpriv when the tests run as root (as CI does),
  // so that permissions apply. The folder is opened to everyone first, and a
  // file named on the command line that nobody could not reach (the program,
  // in a build under a private home) runs from a copy in a folder of its own
  // that everyone can enter, removed afterwards.
  bool unprivileged = false;
  // When set, standard output is appended, as by ">>", to these bytes.
  std::optional<std::string> earlierOut = std::nullopt;
};

// True when the tests can act as another user: they run as root (as CI does),
// which can give files to nobody and start a program as nobody. A build as an
// ordinary user (a Debian buildd's) cannot, and skips those cases.
bool CanActAsAnotherUser();

// Runs `command` (the program and its arguments) in `folder`, with its standard
// output and error captured.
ProgramResult RunProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                         const Launch& launch = {});

// Runs `program` with `args` as RunProgram does, under the locale `locale`
// (LC_ALL, with LANGUAGE, LC_MESSAGES and LANG unset), whatever the test's own.
ProgramResult RunInLocale(const std::string& locale, const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& folder, const Launch& launch = {});

}  // namespace korvel::test
