#include "convert/messages/messages.h"

#include <iterator>

#include "convert/platform.h"

namespace korvel::messages {
namespace {

struct Entry {
  std::string_view englishOne;
  std::string_view englishOther;
  std::string_view japanese;
};

constexpr Entry kCatalogue[] = {
#include "korvel/message_table.inc"
};

const Arg* Find(std::initializer_list<Arg> args, const Arg* extra, std::string_view name) {
  if (extra != nullptr && extra->name == name) return extra;
  for (const Arg& arg : args) {
    if (arg.name == name) return &arg;
  }
  return nullptr;
}

// One pass over the pattern, so that a value holding "{...}" is never filled in itself.
std::string Filled(std::string_view pattern, std::initializer_list<Arg> args, const Arg* extra = nullptr) {
  std::string text;
  text.reserve(pattern.size() + 64);
  for (;;) {
    const std::size_t open = pattern.find('{');
    const std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
    if (close == std::string_view::npos) break;
    text += pattern.substr(0, open);
    const Arg* arg = Find(args, extra, pattern.substr(open + 1, close - open - 1));
    text += arg != nullptr ? std::string_view(arg->value) : pattern.substr(open, close - open + 1);
    pattern.remove_prefix(close + 1);
  }
  text += pattern;
  return text;
}

const Entry& EntryOf(Msg id) {
  static_assert(std::size(kCatalogue) > 0);
  return kCatalogue[static_cast<std::size_t>(id)];
}

}  // namespace

Language UserLanguage() { return platform::UserPrefersJapanese() ? Language::Japanese : Language::English; }

std::string Text(Language language, Msg id, std::initializer_list<Arg> args) {
  const Entry& entry = EntryOf(id);
  return Filled(language == Language::Japanese ? entry.japanese : entry.englishOne, args);
}

std::string CountedText(Language language, Msg id, unsigned long count, std::initializer_list<Arg> args) {
  const Entry& entry = EntryOf(id);
  std::string_view pattern = entry.japanese;
  if (language == Language::English) pattern = count == 1 ? entry.englishOne : entry.englishOther;
  const Arg counted{"count", std::to_string(count)};
  return Filled(pattern, args, &counted);
}

}  // namespace korvel::messages
