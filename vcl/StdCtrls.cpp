#include "vcl/StdCtrls.h"

#include <QLineEdit>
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

TEdit::TEdit(TForm* Owner) : TControl(Owner, new QLineEdit(Owner->ClientWidget())) {
  edit_ = static_cast<QLineEdit*>(Widget());
  edit_->setValidator(new Cp932LengthValidator(edit_, *this));
}

String TEdit::Text() const { return edit_->text(); }

void TEdit::SetText(const String& text) { edit_->setText(text); }

TButton::TButton(TForm* Owner) : TCaptionedControl(Owner) {
  // No default button: Enter presses nothing, even on a focused button.
  Native()->setAutoDefault(false);
  QObject::connect(Native(), &QPushButton::clicked, [this] {
    if (!OnClick) return;
    try {
      OnClick(this);
    } catch (const std::exception& error) {
      Application->ShowException(error);
    }
  });
}

}  // namespace vcl
