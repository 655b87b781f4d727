// Command-line programs on Windows: arguments arrive as UTF-16 (wmain, so the
// system's ANSI code page never garbles a Japanese name), and a console takes
// UTF-16 while a file or pipe gets UTF-8.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "cli/console.h"
#include "convert/cp932.h"

namespace korvel::cli {
namespace {

HANDLE ConsoleOf(std::FILE* stream) {
  // The C library hands out its handles as integers.
  const auto handle =
      reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));  // NOLINT(performance-no-int-to-ptr)
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

}  // namespace

bool Write(std::FILE* stream, std::string_view utf8) {
  if (const HANDLE console = ConsoleOf(stream)) {
    std::fflush(stream);
    const std::u16string text = cp932::Utf16FromUtf8(utf8);
    DWORD written = 0;
    return ::WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
  }
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}

}  // namespace korvel::cli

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
