// The system operations on Linux and other POSIX systems.
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/platform.h"

namespace korvel::platform {
namespace {

std::string_view Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// True for "ja", "ja_JP", "ja_JP.UTF-8", "ja@..." when `language` is "ja".
bool LanguageIs(std::string_view locale, std::string_view language) {
  return locale.substr(0, language.size()) == language &&
         (locale.size() == language.size() || locale.find_first_of("_.@") == language.size());
}

}  // namespace

bool UserPrefersJapanese() {
  std::string_view locale = Setting("LC_ALL");
  if (locale.empty()) locale = Setting("LC_MESSAGES");
  if (locale.empty()) locale = Setting("LANG");
  // Like gettext: the C locale means untranslated, whatever LANGUAGE says.
  if (locale.empty() || locale == "C" || locale == "POSIX") return false;
  // LANGUAGE lists languages by preference; ones we have no texts for are passed over.
  std::string_view languages = Setting("LANGUAGE");
  while (!languages.empty()) {
    const std::size_t colon = languages.find(':');
    const std::string_view language = languages.substr(0, colon);
    if (LanguageIs(language, "ja")) return true;
    if (language == "C" || LanguageIs(language, "en")) return false;
    languages.remove_prefix(colon == std::string_view::npos ? languages.size() : colon + 1);
  }
  return LanguageIs(locale, "ja");
}

std::string SystemReason(const std::error_code& error) { return error.message(); }

}  // namespace korvel::platform
