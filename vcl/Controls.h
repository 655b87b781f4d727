#pragma once
// A visual control: one Qt widget placed on a form at fixed pixel bounds.

#include <QWidget>

#include "vcl/Classes.h"

namespace vcl {

class TForm;

class TControl : public TComponent {
 public:
  void SetName(const String& name) override;
  void SetBounds(int Left, int Top, int Width, int Height);
  bool Enabled() const { return widget_->isEnabled(); }
  void SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
  QWidget* Widget() const { return widget_; }

 protected:
  // `widget` is a child of the owner form's window, which deletes it.
  TControl(TForm* Owner, QWidget* widget);

 private:
  QWidget* widget_;
};

}  // namespace vcl
