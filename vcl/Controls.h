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
  // The window that a control of `Owner` is a child of.
  static QWidget* ClientOf(TForm* Owner);

 private:
  QWidget* widget_;
};

// A control whose caption is the text of its Qt widget (a label or a button).
template <class QtWidget>
class TCaptionedControl : public TControl {
 public:
  String Caption() const { return qt_->text(); }
  void SetCaption(const String& caption) { qt_->setText(caption); }

 protected:
  explicit TCaptionedControl(TForm* Owner) : TCaptionedControl(Owner, new QtWidget(ClientOf(Owner))) {}
  QtWidget* Native() const { return qt_; }

 private:
  TCaptionedControl(TForm* Owner, QtWidget* qt) : TControl(Owner, qt), qt_(qt) {}
  QtWidget* qt_;
};

}  // namespace vcl
