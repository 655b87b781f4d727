#include <windows.h>

#include <cerrno>
#include <string>

#include "convert/cp932.h"
#include "convert/platform/language.h"

namespace korvel::platform {

// The user's language and the system's reasons: the display language that
// the user chose in Windows, and the system's own messages in it.
bool UserPrefersJapanese() { return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE; }

bool LocaleTakesUtf8() { return true; }

namespace {

// The system's own error for a C library's (or our own) errno value, so that
// the reason comes in the system's words and language as its own errors do:
// the C runtime's texts are English alone.
DWORD SystemErrorOf(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOTDIR:
      return ERROR_DIRECTORY;
    case ELOOP:
      return ERROR_CANT_RESOLVE_FILENAME;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    case EIO:
      return ERROR_IO_DEVICE;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EFBIG:
      return ERROR_FILE_TOO_LARGE;
    default:
      return ERROR_SUCCESS;
  }
}

}  // namespace

std::string SystemReason(const std::error_code& error, ReasonLanguage language) {
  if (error.category() == std::generic_category()) {
    const DWORD own = SystemErrorOf(error.value());
    if (own != ERROR_SUCCESS) return SystemReason({static_cast<int>(own), std::system_category()}, language);
  }
  if (error.category() != std::system_category()) return error.message();
  const auto format = [&](DWORD languageId, wchar_t*& text) {
    return ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                            nullptr, static_cast<DWORD>(error.value()), languageId, reinterpret_cast<wchar_t*>(&text),
                            0, nullptr);
  };
  wchar_t* text = nullptr;
  DWORD length = 0;
  if (language == ReasonLanguage::English) length = format(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text);
  // Language 0: the thread's, then the user's display language, as Windows looks them up.
  if (length == 0) length = format(0, text);
  if (length == 0 || text == nullptr) return error.message();
  DWORD end = length;
  while (end > 0 && (text[end - 1] == L'\r' || text[end - 1] == L'\n' || text[end - 1] == L' ' ||
                     text[end - 1] == L'.' || text[end - 1] == L'\x3002')) {
    --end;
  }
  const std::wstring_view wide(text, end);
  std::string reason = cp932::Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
  ::LocalFree(text);
  return reason;
}

}  // namespace korvel::platform
