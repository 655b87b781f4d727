// Text of the programs on Windows: a console takes UTF-16, a pipe from one
// the console's code page, a file UTF-8; and wildcards, which Windows leaves
// to programs.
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

// The output code page of the console that the program runs in, when
// `stream` is a pipe: what reads it there (`more`, `findstr`) shows text in
// that code page. 0 when the stream is no pipe or there is no console; a file
// gets UTF-8.
UINT CodePageOfConsoleBehindPipe(std::FILE* stream) {
  const auto handle =
      reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));  // NOLINT(performance-no-int-to-ptr)
  if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_PIPE) return 0;
  static const bool hasConsole = [] {
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(console);
    return true;
  }();
  return hasConsole ? ::GetConsoleOutputCP() : 0;
}

// A character that the code page lacks becomes the code page's own default
// character ("?"), as the console shows it.
std::string InCodePage(UINT page, std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) ::WideCharToMultiByte(page, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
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

bool IsConsole(std::FILE* stream) { return ConsoleOf(stream) != nullptr; }

namespace {

// user32 is loaded only for the box: the command-line programs, which share
// this file, start without it and the libraries it brings.
bool ShowInformationBox(const std::wstring& text, const std::wstring& caption) {
  using MessageBoxFunction = decltype(&::MessageBoxW);
  const HMODULE user32 = ::LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const FARPROC found = user32 ? ::GetProcAddress(user32, "MessageBoxW") : nullptr;
  if (!found) return false;
  const auto messageBox = reinterpret_cast<MessageBoxFunction>(reinterpret_cast<void (*)()>(found));
  return messageBox(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION) != 0;
}

}  // namespace

bool WriteFromWindowProgram(std::string_view utf8, std::string_view caption) {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  bool attached = false;
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    // Started from a command prompt, whose console a window program does not get by itself.
    attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    out = attached ? ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr)
                   : INVALID_HANDLE_VALUE;
  }
  if (out == INVALID_HANDLE_VALUE) {
    // Started from the desktop: no console to answer on.
    return ShowInformationBox(Wide(utf8), Wide(caption));
  }
  DWORD mode = 0;
  DWORD written = 0;
  bool whole = false;
  if (::GetConsoleMode(out, &mode)) {
    const std::wstring text = Wide(utf8);
    whole = ::WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
  } else {
    whole = ::WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) != 0 &&
            written == utf8.size();
  }
  if (attached) ::CloseHandle(out);
  return whole;
}

bool Write(std::FILE* stream, std::string_view utf8) {
  if (const HANDLE console = ConsoleOf(stream)) {
    std::fflush(stream);
    const std::wstring text = Wide(utf8);
    DWORD written = 0;
    return ::WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
  }
  if (const UINT page = CodePageOfConsoleBehindPipe(stream); page != 0 && page != CP_UTF8) {
    const std::string text = InCodePage(page, Wide(utf8));
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  }
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}

}  // namespace korvel::cli
