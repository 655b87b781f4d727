#pragma once
// Labels, single-line edits, push buttons and radio buttons.

#include "vcl/Controls.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vcl {

class TLabel : public TControl {
 public:
  explicit TLabel(TForm* Owner);
  String Caption() const;
  void SetCaption(const String& caption);

 private:
  QLabel* label_;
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

class TButton : public TControl {
 public:
  explicit TButton(TForm* Owner);
  String Caption() const;
  void SetCaption(const String& caption);
  // Exceptions that escape the handler go to Application->ShowException.
  TNotifyEvent OnClick;

 private:
  QPushButton* button_;
};

class TRadioButton : public TControl {
 public:
  explicit TRadioButton(TForm* Owner);
  String Caption() const;
  void SetCaption(const String& caption);
  bool Checked() const;
  void SetChecked(bool checked);

 private:
  QRadioButton* button_;
};

// The number of bytes `text` takes in code page 932; a character that it cannot
// hold counts as two, as the widest it could be.
int Cp932ByteLength(const String& text);

}  // namespace vcl
