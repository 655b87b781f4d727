// The entry of a command-line program on Windows: arguments arrive as UTF-16
// (wmain, so the system's ANSI code page never garbles a Japanese name).
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/console.h"
#include "convert/cp932.h"

int wmain(int argc, wchar_t** argv) {
  // The same bytes as on other systems: no "\r\n" for "\n", and a database
  // written to standard output stays whole.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  ::_setmode(::_fileno(stdin), _O_BINARY);
  std::vector<std::string> args;
  // wchar_t is UTF-16 on Windows.
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view arg(argv[i]);
    args.push_back(korvel::cp932::Utf8FromUtf16(std::u16string(arg.begin(), arg.end())));
  }
  return korvel::cli::Main(args);
}
