#pragma once
// A visual control: one native control placed on a form at fixed pixel bounds.

#include <memory>

#include "vcl/Classes.h"

namespace vcl {

class TForm;
namespace native {
class Control;
enum class ControlKind;
struct ControlEvents;
}  // namespace native

class TControl : public TComponent {
 public:
  ~TControl() override;
  void SetName(const String& name) override;
  // In pixels at 96 DPI, within the form's client area. A control whose size
  // follows its content (a label's AutoSize) takes only the position.
  void SetBounds(int Left, int Top, int Width, int Height);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  // The text the system shows: a caption, or what an edit holds.
  String Text() const { return NativeText(); }
  native::Control& Native() const { return *native_; }

 protected:
  TControl(TForm* Owner, native::ControlKind kind, native::ControlEvents events);
  // The control's text as the system shows it: a caption, or an edit's text.
  String NativeText() const;
  void SetNativeText(const String& text);
  // The size the control takes for the bounds last asked for.
  virtual void AdjustSize(int& /*width*/, int& /*height*/) const {}
  // Places the control again, after what AdjustSize goes by has changed.
  void AdjustBounds();

 private:
  std::unique_ptr<native::Control> native_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

}  // namespace vcl
