#pragma once
// Labels, single-line edits, push buttons and radio buttons.

#include "vcl/Controls.h"

namespace vcl {

// With AutoSize (on unless turned off) the label's size is its caption's in
// its font, whatever size it was designed at; it keeps its top left corner.
class TLabel : public TControl {
 public:
  explicit TLabel(TForm* Owner);
  String Caption() const { return NativeText(); }
  void SetCaption(const String& caption);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);

 protected:
  void AdjustSize(int& width, int& height) const override;

 private:
  bool autoSize_ = true;
};

class TEdit : public TControl {
 public:
  explicit TEdit(TForm* Owner);
  String Text() const { return NativeText(); }
  // Set by the program: not limited by MaxLength, which limits only typing and pasting.
  void SetText(const String& text) { SetNativeText(text); }
  // In bytes of code page 932, a double-byte character counting two; 0 is no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int bytes) { maxLength_ = bytes; }

 private:
  bool Accepts(const String& proposed) const;
  int maxLength_ = 0;
};

class TButton : public TControl {
 public:
  explicit TButton(TForm* Owner);
  String Caption() const { return NativeText(); }
  void SetCaption(const String& caption) { SetNativeText(caption); }
  // Exceptions that escape the handler go to Application->ShowException.
  TNotifyEvent OnClick;

 private:
  void Clicked();
};

class TRadioButton : public TControl {
 public:
  explicit TRadioButton(TForm* Owner);
  String Caption() const { return NativeText(); }
  void SetCaption(const String& caption) { SetNativeText(caption); }
  bool Checked() const;
  void SetChecked(bool checked);
};

// The number of bytes `text` takes in code page 932; a character that it cannot
// hold counts as two, as the widest it could be.
int Cp932ByteLength(const String& text);

}  // namespace vcl
