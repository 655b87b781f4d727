#include "convert/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

#include "convert/error.h"

namespace korvel::cp932 {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(::iconv_open(to, from)) {
    // iconv_open reports failure as (iconv_t)-1.
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
      ThrowSystemError(std::string("cannot convert text from ") + from + " to " + to, errno);
    }
  }
  ~Converter() { ::iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much of `input` as it can; returns how many input bytes were used.
  std::size_t Convert(std::string_view input, std::string& output) {
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char chunk[256];
    while (inLeft > 0) {
      char* out = chunk;
      std::size_t outLeft = sizeof chunk;
      const std::size_t result = ::iconv(handle_, &in, &inLeft, &out, &outLeft);
      output.append(chunk, sizeof chunk - outLeft);
      if (result == static_cast<std::size_t>(-1) && errno != E2BIG) break;
    }
    return input.size() - inLeft;
  }

 private:
  iconv_t handle_;
};

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::optional<std::string> TryFromUtf8(std::string_view utf8) {
  Converter converter("CP932", "UTF-8");
  std::string bytes;
  if (converter.Convert(utf8, bytes) != utf8.size()) return std::nullopt;
  return bytes;
}

std::string FromUtf8(std::string_view utf8, const std::string& what) {
  Converter converter("CP932", "UTF-8");
  std::string bytes;
  const std::size_t used = converter.Convert(utf8, bytes);
  if (used == utf8.size()) return bytes;
  const std::string_view bad = utf8.substr(used, Utf8SequenceLength(static_cast<unsigned char>(utf8[used])));
  throw ConvertError(what + " " + Quoted(std::string(utf8)) +
                     " has a character that code page 932 cannot hold: " + Quoted(std::string(bad)));
}

std::string EscapedByte(unsigned char byte) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  return escaped;
}

std::string ToUtf8(std::string_view bytes) {
  Converter converter("UTF-8", "CP932");
  std::string text;
  while (!bytes.empty()) {
    bytes.remove_prefix(converter.Convert(bytes, text));
    if (bytes.empty()) break;
    text += EscapedByte(static_cast<unsigned char>(bytes.front()));
    bytes.remove_prefix(1);
  }
  return text;
}

}  // namespace korvel::cp932
