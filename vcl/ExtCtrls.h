#pragma once
// A panel used as a status line, and a captioned group frame.

#include "vcl/Controls.h"

namespace vcl {

enum class TPanelBevel { bvNone, bvLowered, bvRaised };

class TPanel : public TControl {
 public:
  explicit TPanel(TForm* Owner);
  String Caption() const { return NativeText(); }
  void SetCaption(const String& caption) { SetNativeText(caption); }
  void SetBevelInner(TPanelBevel bevel);
  TPanelBevel BevelInner() const { return bevel_; }
  // Paints the panel now, not when the event loop next gets to it: a long
  // run on the window's thread shows its status this way.
  void Repaint();

 private:
  TPanelBevel bevel_ = TPanelBevel::bvNone;
};

// A frame with a caption only; the radio buttons lie over it as its siblings.
class TRadioGroup : public TControl {
 public:
  explicit TRadioGroup(TForm* Owner);
  String Caption() const { return NativeText(); }
  void SetCaption(const String& caption) { SetNativeText(caption); }
};

}  // namespace vcl
