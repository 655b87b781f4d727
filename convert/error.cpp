#include "convert/error.h"

#include "convert/cp932.h"
#include "convert/platform/language.h"

namespace korvel {
namespace {

// The length of the printable UTF-8 character at the start of `text`, or 0.
std::size_t PrintableCharacterLength(std::string_view text) {
  const auto [code, length] = cp932::DecodeUtf8(text);
  const bool control = code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0);
  return code == cp932::kNoCharacter || control ? 0 : length;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = PrintableCharacterLength(text);
    if (length == 0) {
      shown += cp932::EscapedByte(static_cast<unsigned char>(text.front()));
      text.remove_prefix(1);
    } else {
      shown += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return shown;
}

std::string Quoted(std::string_view text) { return "\"" + Printable(text) + "\""; }

std::string ShownPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return Printable(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

std::string QuotedPath(const std::filesystem::path& path) { return "\"" + ShownPath(path) + "\""; }

namespace {

// A folder given where a file belongs: Windows has no words of its own for
// that (it says "access denied"), so it is said in the catalogue's, which are
// the C library's on Linux.
std::string Reason(messages::Language language, const std::error_code& reason) {
  if (!reason) return "";
  if (reason == std::errc::is_a_directory) return messages::Text(language, messages::Msg::ReasonIsADirectory);
  const auto reasonLanguage =
      language == messages::Language::Japanese ? platform::ReasonLanguage::Japanese : platform::ReasonLanguage::English;
  return platform::SystemReason(reason, reasonLanguage);
}

std::string Sentence(messages::Language language, messages::Msg step, const ErrorDetails& details) {
  std::vector<messages::Arg> values = {
      {"path", ShownPath(details.path)},
      {"folder", ShownPath(details.folder.empty() ? std::filesystem::path(".") : details.folder)},
      {"reason", Reason(language, details.reason)},
      {"text", Printable(details.text)},
      {"fault", Printable(details.fault)},
      {"count", std::to_string(details.count)},
      {"limit", std::to_string(details.limit)}};
  values.insert(values.end(), details.values.begin(), details.values.end());
  return messages::Text(language, step, values);
}

}  // namespace

ConvertError::ConvertError(messages::Msg step, ErrorDetails details)
    : std::runtime_error(Sentence(messages::Language::English, step, details)),
      step_(step),
      details_(std::move(details)) {}

std::string ConvertError::Describe(messages::Language language) const { return Sentence(language, step_, details_); }

void ThrowSystemError(messages::Msg step, const std::filesystem::path& path, const std::error_code& error) {
  throw ConvertError(step, {.path = path, .reason = error});
}

}  // namespace korvel
