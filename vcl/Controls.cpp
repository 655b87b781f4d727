/*
 * Passes a control's name, bounds, state and text to its native counterpart, keeping the requested
 * bounds so they can be applied again.
 */
#include "vcl/Controls.h"

#include "vcl/Forms.h"
#include "vcl/Native.h"

namespace vcl {

// Owner must not be null, as its native form creates the control.
TControl::TControl(TForm* Owner, native::ControlKind kind, native::ControlEvents events)
    : TComponent(Owner), native_(Owner->Native().CreateControl(kind, std::move(events))) {}

TControl::~TControl() = default;

void TControl::SetName(const String& name) {
  TComponent::SetName(name);
  native_->SetName(name);
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  left_ = Left;
  top_ = Top;
  width_ = Width;
  height_ = Height;
  AdjustBounds();
}

void TControl::AdjustBounds() {
  // Adjusts copies, so a later call starts from the requested size again, not from an adjusted
  // one.
  int width = width_;
  int height = height_;
  AdjustSize(width, height);
  native_->SetBounds(left_, top_, width, height);
}

bool TControl::Enabled() const { return native_->Enabled(); }

void TControl::SetEnabled(bool enabled) { native_->SetEnabled(enabled); }

String TControl::NativeText() const { return native_->Text(); }

void TControl::SetNativeText(const String& text) { native_->SetText(text); }

}  // namespace vcl
