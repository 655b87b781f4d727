/*
 * Passes the panel's bevel and repaints to its native control; the bevel is also kept in the
 * component, because the native interface cannot report it back.
 */
#include "vcl/ExtCtrls.h"

#include "vcl/Native.h"

namespace vcl {

TPanel::TPanel(TForm* Owner) : TControl(Owner, native::ControlKind::Panel, {}) { SetBevelInner(TPanelBevel::bvNone); }

void TPanel::SetBevelInner(TPanelBevel bevel) {
  bevel_ = bevel;
  Native().SetBevel(bevel);
}

void TPanel::Repaint() { Native().Repaint(); }

TRadioGroup::TRadioGroup(TForm* Owner) : TControl(Owner, native::ControlKind::GroupFrame, {}) {}

}  // namespace vcl
