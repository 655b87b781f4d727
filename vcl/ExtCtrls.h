#pragma once
// A panel used as a status line, and a captioned group frame.

#include <QLabel>

#include "vcl/Controls.h"

class QGroupBox;

namespace vcl {

enum class TPanelBevel { bvNone, bvLowered, bvRaised };

class TPanel : public TCaptionedControl<QLabel> {
 public:
  explicit TPanel(TForm* Owner);
  void SetBevelInner(TPanelBevel bevel);
  // Paints the panel now, not when the event loop next gets to it: a long
  // run on the window's thread shows its status this way.
  void Repaint();
};

// A frame with a caption only; the radio buttons lie over it as its siblings.
class TRadioGroup : public TControl {
 public:
  explicit TRadioGroup(TForm* Owner);
  String Caption() const;
  void SetCaption(const String& caption);

 private:
  QGroupBox* box_;
};

}  // namespace vcl
