#include "vcl/Classes.h"

namespace vcl {

TComponent::TComponent(TComponent* Owner) : owner_(Owner) {
  if (owner_) owner_->owned_.emplace_back(this);
}

TComponent::~TComponent() {
  // Newest first, as they were created on top of each other.
  while (!owned_.empty()) owned_.pop_back();
}

}  // namespace vcl
