#include "vcl/StdCtrls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>

#include "convert/cp932.h"
#include "vcl/Forms.h"

namespace vcl {
namespace {

// Refuses typed or pasted input that would make the text longer than the
// edit's MaxLength in code page 932 bytes. QLineEdit's own limit counts
// UTF-16 units, which is not what a handheld's 31-byte field holds.
class Cp932LengthValidator final : public QValidator {
 public:
  Cp932LengthValidator(QObject* parent, const TEdit& edit) : QValidator(parent), edit_(edit) {}
  State validate(QString& input, int&) const override {
    const int limit = edit_.MaxLength();
    return limit > 0 && Cp932ByteLength(input) > limit ? Invalid : Acceptable;
  }

 private:
  const TEdit& edit_;
};

}  // namespace

int Cp932ByteLength(const String& text) {
  if (const auto bytes = korvel::cp932::TryFromUtf8(text.toStdString())) return static_cast<int>(bytes->size());
  int length = 0;
  for (const char32_t codePoint : text.toUcs4()) {
    const auto bytes = korvel::cp932::TryFromUtf8(QString::fromUcs4(&codePoint, 1).toStdString());
    length += bytes ? static_cast<int>(bytes->size()) : 2;
  }
  return length;
}

TLabel::TLabel(TForm* Owner) : TControl(Owner, new QLabel(Owner->ClientWidget())) {
  label_ = static_cast<QLabel*>(Widget());
}

String TLabel::Caption() const { return label_->text(); }

void TLabel::SetCaption(const String& caption) { label_->setText(caption); }

TEdit::TEdit(TForm* Owner) : TControl(Owner, new QLineEdit(Owner->ClientWidget())) {
  edit_ = static_cast<QLineEdit*>(Widget());
  edit_->setValidator(new Cp932LengthValidator(edit_, *this));
}

String TEdit::Text() const { return edit_->text(); }

void TEdit::SetText(const String& text) { edit_->setText(text); }

TButton::TButton(TForm* Owner) : TControl(Owner, new QPushButton(Owner->ClientWidget())) {
  button_ = static_cast<QPushButton*>(Widget());
  // No default button: Enter presses nothing, even on a focused button.
  button_->setAutoDefault(false);
  QObject::connect(button_, &QPushButton::clicked, [this] {
    if (!OnClick) return;
    try {
      OnClick(this);
    } catch (const std::exception& error) {
      Application->ShowException(error);
    }
  });
}

String TButton::Caption() const { return button_->text(); }

void TButton::SetCaption(const String& caption) { button_->setText(caption); }

TRadioButton::TRadioButton(TForm* Owner) : TControl(Owner, new QRadioButton(Owner->ClientWidget())) {
  button_ = static_cast<QRadioButton*>(Widget());
}

String TRadioButton::Caption() const { return button_->text(); }

void TRadioButton::SetCaption(const String& caption) { button_->setText(caption); }

bool TRadioButton::Checked() const { return button_->isChecked(); }

void TRadioButton::SetChecked(bool checked) { button_->setChecked(checked); }

}  // namespace vcl
