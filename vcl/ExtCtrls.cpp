#include "vcl/ExtCtrls.h"

#include <QGroupBox>
#include <QLabel>

#include "vcl/Forms.h"

namespace vcl {

TPanel::TPanel(TForm* Owner) : TControl(Owner, new QLabel(Owner->ClientWidget())) {
  label_ = static_cast<QLabel*>(Widget());
  label_->setAlignment(Qt::AlignCenter);
  label_->setFocusPolicy(Qt::NoFocus);
  SetBevelInner(TPanelBevel::bvNone);
}

String TPanel::Caption() const { return label_->text(); }

void TPanel::SetCaption(const String& caption) { label_->setText(caption); }

void TPanel::SetBevelInner(TPanelBevel bevel) {
  switch (bevel) {
    case TPanelBevel::bvNone:
      label_->setFrameStyle(QFrame::NoFrame);
      break;
    case TPanelBevel::bvLowered:
      label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
    case TPanelBevel::bvRaised:
      label_->setFrameStyle(QFrame::Panel | QFrame::Raised);
      break;
  }
  label_->setLineWidth(1);
}

void TPanel::Repaint() { label_->repaint(); }

TRadioGroup::TRadioGroup(TForm* Owner) : TControl(Owner, new QGroupBox(Owner->ClientWidget())) {
  box_ = static_cast<QGroupBox*>(Widget());
  box_->setFocusPolicy(Qt::NoFocus);
}

String TRadioGroup::Caption() const { return box_->title(); }

void TRadioGroup::SetCaption(const String& caption) { box_->setTitle(caption); }

}  // namespace vcl
