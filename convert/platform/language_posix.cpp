// The user's language on Linux and other POSIX systems.
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "convert/platform/language.h"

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
  // Like gettext: the C locale (C.UTF-8 too) means untranslated, whatever LANGUAGE says.
  if (locale.empty() || LanguageIs(locale, "C") || locale == "POSIX") return false;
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

bool LocaleTakesUtf8() {
  const std::string_view codeset = ::nl_langinfo(CODESET);
  if (codeset == "UTF-8") return true;
  const char* set = ::setlocale(LC_CTYPE, nullptr);
  if (set == nullptr || (std::strcmp(set, "C") != 0 && std::strcmp(set, "POSIX") != 0)) return false;
  std::string_view asked = Setting("LC_ALL");
  if (asked.empty()) asked = Setting("LC_CTYPE");
  if (asked.empty()) asked = Setting("LANG");
  const std::size_t dot = asked.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view named = asked.substr(dot + 1);
  named = named.substr(0, named.find('@'));
  return named == "UTF-8" || named == "utf8" || named == "utf-8" || named == "UTF8";
}

std::string SystemReason(const std::error_code& error, ReasonLanguage language) {
  const bool errnoValue = error.category() == std::generic_category() || error.category() == std::system_category();
  if (!errnoValue) return error.message();
  // In Japanese, the texts of the user's locale, which a program loads only
  // here (the command lines set only its character set, as loading all of it
  // costs a small conversion more than the conversion itself); in English, the
  // C locale's, whatever locale the program runs under.
  if (language == ReasonLanguage::Japanese) {
    static const locale_t userLocale = ::newlocale(LC_ALL_MASK, "", locale_t{});
    return userLocale == locale_t{} ? error.message() : ::strerror_l(error.value(), userLocale);
  }
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  return cLocale == locale_t{} ? error.message() : ::strerror_l(error.value(), cLocale);
}

}  // namespace korvel::platform
