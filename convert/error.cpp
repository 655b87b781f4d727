#include "convert/error.h"

#include <cstdio>
#include <cstring>

#include "convert/platform.h"

namespace korvel {
namespace {

std::string EscapedByte(unsigned char byte) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  return escaped;
}

// The length of the printable UTF-8 character at the start of `text`, or 0.
std::size_t PrintableCharacterLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0FU;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07U;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0U) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3FU);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid = code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  const bool control = code >= 0x80 && code < 0xA0;
  return valid && !control ? length : 0;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = PrintableCharacterLength(text);
    if (length == 0) {
      shown += EscapedByte(static_cast<unsigned char>(text.front()));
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

std::string Sentence(messages::Language language, messages::Msg step, const ErrorDetails& details) {
  const auto reasonLanguage =
      language == messages::Language::Japanese ? platform::ReasonLanguage::Japanese : platform::ReasonLanguage::English;
  std::vector<messages::Arg> values = {
      {"path", ShownPath(details.path)},
      {"folder", ShownPath(details.folder.empty() ? std::filesystem::path(".") : details.folder)},
      {"reason", details.reason ? platform::SystemReason(details.reason, reasonLanguage) : ""},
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
