// Command-line programs on Linux and other POSIX systems: arguments arrive as
// bytes, which are UTF-8 here, and a terminal takes UTF-8.
#include "cli/console.h"

namespace korvel::cli {

std::vector<std::string> ExpandWildcards(std::string_view operand) { return {std::string(operand)}; }

bool IsConsole(std::FILE*) { return false; }

bool Write(std::FILE* stream, std::string_view utf8) {
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}

}  // namespace korvel::cli

int main(int argc, char** argv) {
  return korvel::cli::Main(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
