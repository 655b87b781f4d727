// Text of the programs on Linux and other POSIX systems: a terminal takes
// UTF-8, and the shell has expanded the wildcards.
#include "cli/console.h"

namespace korvel::cli {

std::vector<std::string> ExpandWildcards(std::string_view operand) { return {std::string(operand)}; }

bool IsConsole(std::FILE*) { return false; }

bool WriteFromWindowProgram(std::string_view utf8, std::string_view) {
  return Write(stdout, utf8) && std::fflush(stdout) == 0;
}

bool Write(std::FILE* stream, std::string_view utf8) {
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}

}  // namespace korvel::cli
