/*
 * Connects labels, edits and buttons to their native controls. Calls go down through Native();
 * events come back through lambdas that capture the component, so a click reaches OnClick and
 * proposed text reaches Accepts. That check measures text in code page 932 bytes.
 */
#include "vcl/StdCtrls.h"

#include "convert/cp932.h"
#include "vcl/Forms.h"
#include "vcl/Native.h"

namespace vcl {

using native::ControlKind;

TLabel::TLabel(TForm* Owner) : TControl(Owner, ControlKind::Label, {}) {}

void TLabel::SetCaption(const String& caption) {
  SetNativeText(caption);
  if (autoSize_) AdjustBounds();
}

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  AdjustBounds();
}

// Measures the native text, so a caption must be set before the bounds are adjusted; with AutoSize
// off the caller's size stays.
void TLabel::AdjustSize(int& width, int& height) const {
  if (!autoSize_) return;
  const native::TextExtent extent = Native().ExtentOfText();
  width = extent.width;
  height = extent.height;
}

// The system's own limit counts UTF-16 units, which is not what a handheld's
// 31-byte field holds, so typed and pasted text is checked here.
TEdit::TEdit(TForm* Owner)
    : TControl(Owner, ControlKind::Edit,
               {.clicked = {}, .accepts = [this](const String& proposed) { return Accepts(proposed); }}) {}

// With a limit of 31, fifteen double-byte characters and one ASCII letter just fit; sixteen
// double-byte ones make 32 and are refused.
bool TEdit::Accepts(const String& proposed) const { return maxLength_ <= 0 || Cp932ByteLength(proposed) <= maxLength_; }

TButton::TButton(TForm* Owner)
    : TControl(Owner, ControlKind::Button, {.clicked = [this] { Clicked(); }, .accepts = {}}) {}

void TButton::Clicked() {
  if (!OnClick) return;
  try {
    OnClick(this);
  } catch (const std::exception& error) {
    Application->ShowException(error);
  }
}

TRadioButton::TRadioButton(TForm* Owner) : TControl(Owner, ControlKind::RadioButton, {}) {}

bool TRadioButton::Checked() const { return Native().Checked(); }

void TRadioButton::SetChecked(bool checked) { Native().SetChecked(checked); }

int Cp932ByteLength(const String& text) {
  const std::string utf8 = text.ToUtf8();
  // One character outside the code page fails the whole conversion; only then is the text measured
  // character by character.
  if (const auto bytes = korvel::cp932::TryFromUtf8(utf8)) return static_cast<int>(bytes->size());
  int length = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    // Bytes of the form 10xxxxxx continue a character: "a" and an emoji take two steps, of one and
    // four bytes, and count 1 + 2 = 3.
    std::size_t end = at + 1;
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    const auto bytes = korvel::cp932::TryFromUtf8(std::string_view(utf8).substr(at, end - at));
    length += bytes ? static_cast<int>(bytes->size()) : 2;
    at = end;
  }
  return length;
}

}  // namespace vcl
