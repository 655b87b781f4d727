#include "vcl/ExtCtrls.h"

#include <QGroupBox>
#include <QLabel>

#include "vcl/Forms.h"

namespace vcl {

TPanel::TPanel(TForm* Owner) : TCaptionedControl(Owner) {
  Native()->setAlignment(Qt::AlignCenter);
  Native()->setFocusPolicy(Qt::NoFocus);
  SetBevelInner(TPanelBevel::bvNone);
}

void TPanel::SetBevelInner(TPanelBevel bevel) {
  switch (bevel) {
    case TPanelBevel::bvNone:
      Native()->setFrameStyle(QFrame::NoFrame);
      break;
    case TPanelBevel::bvLowered:
      Native()->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
    case TPanelBevel::bvRaised:
      Native()->setFrameStyle(QFrame::Panel | QFrame::Raised);
      break;
  }
  Native()->setLineWidth(1);
}

void TPanel::Repaint() { Native()->repaint(); }

TRadioGroup::TRadioGroup(TForm* Owner) : TControl(Owner, new QGroupBox(Owner->ClientWidget())) {
  box_ = static_cast<QGroupBox*>(Widget());
  box_->setFocusPolicy(Qt::NoFocus);
}

String TRadioGroup::Caption() const { return box_->title(); }

void TRadioGroup::SetCaption(const String& caption) { box_->setTitle(caption); }

}  // namespace vcl
