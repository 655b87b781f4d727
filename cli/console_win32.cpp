// Command-line programs on Windows: arguments arrive as UTF-16 (wmain, so the
// system's ANSI code page never garbles a Japanese name), and a console takes
// UTF-16 while a file or pipe gets UTF-8.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "cli/console.h"
#include "convert/cp932.h"
#include "convert/file_names.h"

namespace korvel::cli {
namespace {

HANDLE ConsoleOf(std::FILE* stream) {
  // The C library hands out its handles as integers.
  const auto handle =
      reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));  // NOLINT(performance-no-int-to-ptr)
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

std::wstring Wide(std::string_view utf8) {
  const std::u16string text = cp932::Utf16FromUtf8(utf8);
  return {text.begin(), text.end()};
}

std::string Utf8(std::wstring_view wide) { return cp932::Utf8FromUtf16(std::u16string(wide.begin(), wide.end())); }

// "*" and "?" as Windows users mean them, in any case. The system's own search
// also matches the short (8.3) names, so that "*.tbl" would find "a.tbl2":
// its finds are held to the long name.
bool Matches(std::wstring_view pattern, std::wstring_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == L'*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip) {
      if (Matches(pattern.substr(1), name.substr(skip))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  const bool same = pattern.front() == L'?' || std::towupper(pattern.front()) == std::towupper(name.front());
  return same && Matches(pattern.substr(1), name.substr(1));
}

}  // namespace

std::vector<std::string> ExpandWildcards(std::string_view operand) {
  const std::string_view namePart = FileNamePart(operand);
  if (namePart.find_first_of("*?") == std::string_view::npos) return {std::string(operand)};
  const std::string folder(operand.substr(0, operand.size() - namePart.size()));
  const std::wstring pattern = Wide(namePart);
  std::vector<std::string> files;
  WIN32_FIND_DATAW found;
  const HANDLE search =
      ::FindFirstFileExW(Wide(operand).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    const std::wstring_view name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && Matches(pattern, name)) {
      files.push_back(folder + Utf8(name));
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(files.begin(), files.end());
  return files;
}

bool Write(std::FILE* stream, std::string_view utf8) {
  if (const HANDLE console = ConsoleOf(stream)) {
    std::fflush(stream);
    const std::wstring text = Wide(utf8);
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
