#include "vcl/Controls.h"

#include "vcl/Forms.h"

namespace vcl {

TControl::TControl(TForm* Owner, QWidget* widget) : TComponent(Owner), widget_(widget) {}

QWidget* TControl::ClientOf(TForm* Owner) { return Owner->ClientWidget(); }

void TControl::SetName(const String& name) {
  TComponent::SetName(name);
  widget_->setObjectName(name);
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) { widget_->setGeometry(Left, Top, Width, Height); }

}  // namespace vcl
