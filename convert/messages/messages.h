#pragma once

// Every sentence the programs say to their user, in English and Japanese, from
// the catalogue in en.po and ja.po (Msg names its entries).

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "korvel/message_ids.h"

namespace korvel::messages {

enum class Language { English, Japanese };

// The user's language: Japanese when their settings ask for it, else English.
Language UserLanguage();

// The value of one {name} placeholder.
struct Arg {
  std::string_view name;
  std::string value;
};

// The text of `id` in `language` with its placeholders filled in. Values are
// inserted as they stand; a placeholder without a value stays visible.
std::string Text(Language language, Msg id, std::initializer_list<Arg> args = {});
std::string Text(Language language, Msg id, const std::vector<Arg>& args);

// For an entry whose English form follows a count: that count also fills {count}.
std::string CountedText(Language language, Msg id, unsigned long count, std::initializer_list<Arg> args = {});

}  // namespace korvel::messages
