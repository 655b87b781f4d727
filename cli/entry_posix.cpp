// The entry of a command-line program on Linux and other POSIX systems:
// arguments arrive as bytes, which are UTF-8 here.
#include <string>
#include <vector>

#include "cli/console.h"

int main(int argc, char** argv) {
  return korvel::cli::Main(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
