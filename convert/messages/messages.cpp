/*
 * Turns a message id into text: the id picks a table row, the language a pattern in it, and one
 * pass puts the matching argument in place of each {name}. Text takes the first English form,
 * while CountedText chooses the form by number and supplies {count} itself.
 */
#include "convert/messages/messages.h"

#include <iterator>

#include "convert/platform/language.h"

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

// The values of one text: a run of arguments, and one more that a caller adds.
struct Args {
  const Arg* begin;
  const Arg* end;
  const Arg* extra = nullptr;
};

const Arg* Find(const Args& args, std::string_view name) {
  // The added value wins over a caller's argument of the same name.
  if (args.extra != nullptr && args.extra->name == name) return args.extra;
  for (const Arg* arg = args.begin; arg != args.end; ++arg) {
    if (arg->name == name) return arg;
  }
  return nullptr;
}

// One pass over the pattern, so that a value holding "{...}" is never filled in itself.
std::string Filled(std::string_view pattern, const Args& args) {
  std::string text;
  text.reserve(pattern.size() + 64);
  for (;;) {
    const std::size_t open = pattern.find('{');
    // Without an opening brace this is npos too, so one test ends the loop for both; an unclosed
    // brace stays as plain text.
    const std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
    if (close == std::string_view::npos) break;
    text += pattern.substr(0, open);
    const Arg* arg = Find(args, pattern.substr(open + 1, close - open - 1));
    // A name that no argument has stays in the text, braces included.
    text += arg != nullptr ? std::string_view(arg->value) : pattern.substr(open, close - open + 1);
    pattern.remove_prefix(close + 1);
  }
  text += pattern;
  return text;
}

const Entry& EntryOf(Msg id) {
  static_assert(std::size(kCatalogue) > 0);
  // The id's value is the row's index, so the table must keep the order of Msg.
  return kCatalogue[static_cast<std::size_t>(id)];
}

std::string_view Pattern(Language language, Msg id) {
  const Entry& entry = EntryOf(id);
  return language == Language::Japanese ? entry.japanese : entry.englishOne;
}

}  // namespace

Language UserLanguage() { return platform::UserPrefersJapanese() ? Language::Japanese : Language::English; }

std::string Text(Language language, Msg id, std::initializer_list<Arg> args) {
  return Filled(Pattern(language, id), {args.begin(), args.end()});
}

std::string Text(Language language, Msg id, const std::vector<Arg>& args) {
  return Filled(Pattern(language, id), {args.data(), args.data() + args.size()});
}

std::string CountedText(Language language, Msg id, unsigned long count, std::initializer_list<Arg> args) {
  const Entry& entry = EntryOf(id);
  std::string_view pattern = entry.japanese;
  // Only 1 takes the singular, so 0 reads as a plural; Japanese has one form for every count.
  if (language == Language::English) pattern = count == 1 ? entry.englishOne : entry.englishOther;
  const Arg counted{"count", std::to_string(count)};
  return Filled(pattern, {args.begin(), args.end(), &counted});
}

}  // namespace korvel::messages
