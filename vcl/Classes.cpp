#include "vcl/Classes.h"

#include <algorithm>

#include "convert/cp932.h"

namespace vcl {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `at`, which moves past it; malformed input gives U+FFFD.
char32_t DecodeUtf8(std::string_view utf8, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(utf8[at++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t code = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, code = lead & 0x07, least = 0x10000;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < extra; ++i) {
    if (at >= utf8.size() || (static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80) return kReplacement;
    code = code << 6 | (static_cast<unsigned char>(utf8[at++]) & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code < least || code > 0x10FFFF || surrogate ? kReplacement : code;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

String::String(const char* utf8) : String(FromUtf8(utf8)) {}

String String::FromUtf8(std::string_view utf8) {
  std::u16string utf16;
  utf16.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t code = DecodeUtf8(utf8, at);
    if (code < 0x10000) {
      utf16 += static_cast<char16_t>(code);
    } else {
      utf16 += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      utf16 += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return utf16;
}

std::string String::ToUtf8() const {
  std::string utf8;
  utf8.reserve(utf16_.size());
  for (std::size_t at = 0; at < utf16_.size(); ++at) {
    const char16_t unit = utf16_[at];
    if (IsHighSurrogate(unit) && at + 1 < utf16_.size() && IsLowSurrogate(utf16_[at + 1])) {
      korvel::cp932::AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (utf16_[++at] - 0xDC00), utf8);
    } else {
      korvel::cp932::AppendUtf8(IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacement : unit, utf8);
    }
  }
  return utf8;
}

std::ostream& operator<<(std::ostream& out, const String& text) { return out << '"' << text.ToUtf8() << '"'; }

TComponent::TComponent(TComponent* Owner) : owner_(Owner) {
  if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) std::erase(owner_->owned_, this);
}

void TComponent::DestroyComponents() {
  while (!owned_.empty()) {
    TComponent* newest = owned_.back();
    owned_.pop_back();
    delete newest;
  }
}

TComponent* TComponent::FindComponent(const String& name) const {
  const auto found = std::find_if(owned_.begin(), owned_.end(), [&](const TComponent* c) { return c->Name() == name; });
  return found == owned_.end() ? nullptr : *found;
}

}  // namespace vcl
