#include <windows.h>

#include <string>

#include "convert/cp932.h"
#include "convert/platform/language.h"

namespace korvel::platform {

// The user's language and the system's reasons: the display language that
// the user chose in Windows, and the system's own messages in it.
bool UserPrefersJapanese() { return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE; }

bool LocaleTakesUtf8() { return true; }

std::string SystemReason(const std::error_code& error, ReasonLanguage language) {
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
