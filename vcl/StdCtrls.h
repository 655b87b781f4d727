#pragma once
// Labels, single-line edits, push buttons and radio buttons.

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "vcl/Controls.h"

class QLineEdit;

namespace vcl {

class TLabel : public TCaptionedControl<QLabel> {
 public:
  explicit TLabel(TForm* Owner) : TCaptionedControl(Owner) {}
};

class TEdit : public TControl {
 public:
  explicit TEdit(TForm* Owner);
  String Text() const;
  // Set by the program: not limited by MaxLength, which limits only typing.
  void SetText(const String& text);
  // In bytes of code page 932, a double-byte character counting two; 0 is no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int bytes) { maxLength_ = bytes; }

 private:
  QLineEdit* edit_;
  int maxLength_ = 0;
};

class TButton : public TCaptionedControl<QPushButton> {
 public:
  explicit TButton(TForm* Owner);
  // Exceptions that escape the handler go to Application->ShowException.
  TNotifyEvent OnClick;
};

class TRadioButton : public TCaptionedControl<QRadioButton> {
 public:
  explicit TRadioButton(TForm* Owner) : TCaptionedControl(Owner) {}
  bool Checked() const { return Native()->isChecked(); }
  void SetChecked(bool checked) { Native()->setChecked(checked); }
};

// The number of bytes `text` takes in code page 932; a character that it cannot
// hold counts as two, as the widest it could be.
int Cp932ByteLength(const String& text);

}  // namespace vcl
