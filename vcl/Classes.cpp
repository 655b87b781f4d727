/*
 * Converts texts between UTF-16 inside and UTF-8 outside, and keeps the ownership tree, in which a
 * component joins its owner's list on construction and leaves it on destruction.
 */
#include "vcl/Classes.h"

#include <algorithm>

#include "convert/cp932.h"

namespace vcl {

String::String(const char* utf8) : String(FromUtf8(utf8)) {}

String String::FromUtf8(std::string_view utf8) { return korvel::cp932::Utf16FromUtf8(utf8); }

std::string String::ToUtf8() const { return korvel::cp932::Utf8FromUtf16(utf16_); }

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
    // Off the list before the delete, so the erase in ~TComponent finds nothing left to remove.
    owned_.pop_back();
    delete newest;
  }
}

// Searches direct children only; of two with the same name the older is returned.
TComponent* TComponent::FindComponent(const String& name) const {
  const auto found = std::find_if(owned_.begin(), owned_.end(), [&](const TComponent* c) { return c->Name() == name; });
  return found == owned_.end() ? nullptr : *found;
}

}  // namespace vcl
