#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QValidator>

#include <filesystem>

#include "vcl/ExtCtrls.h"
#include "vcl/SysUtils.h"
#include "vcl/qt/QtNative.h"

namespace vcl::qt {
namespace {

QString TextOf(const QLabel& label) { return label.text(); }
QString TextOf(const QLineEdit& edit) { return edit.text(); }
QString TextOf(const QAbstractButton& button) { return button.text(); }
QString TextOf(const QGroupBox& box) { return box.title(); }
void SetTextOf(QLabel& label, const QString& text) { label.setText(text); }
void SetTextOf(QLineEdit& edit, const QString& text) { edit.setText(text); }
void SetTextOf(QAbstractButton& button, const QString& text) { button.setText(text); }
void SetTextOf(QGroupBox& box, const QString& text) { box.setTitle(text); }

template <class QtWidget>
class Typed : public QtControl {
 public:
  explicit Typed(QWidget* parent) : QtControl(std::make_unique<QtWidget>(parent)) {}
  QtWidget& Qt() const { return static_cast<QtWidget&>(Widget()); }
  String Text() const override { return FromQt(TextOf(Qt())); }
  void SetText(const String& text) override { SetTextOf(Qt(), ToQt(text)); }
};

qsizetype FirstLineBreak(const QString& text) {
  for (qsizetype at = 0; at < text.size(); ++at) {
    if (text[at] == u'\r' || text[at] == u'\n') return at;
  }
  return -1;
}

// Refuses typed or pasted text the edit's component does not accept. The edit
// holds one line: of what is put in at once (a paste by any means, a drop),
// only the part before its first line break is taken, which `cursor` ends.
class AcceptingValidator final : public QValidator {
 public:
  AcceptingValidator(QObject* parent, std::function<bool(const String&)> accepts)
      : QValidator(parent), accepts_(std::move(accepts)) {}
  State validate(QString& input, int& cursor) const override {
    if (const qsizetype cut = FirstLineBreak(input); cut >= 0) {
      const qsizetype end = std::max<qsizetype>(cursor, cut + 1);
      input.remove(cut, end - cut);
      cursor = static_cast<int>(cut);
      if (FirstLineBreak(input) >= 0) return Invalid;
    }
    return accepts_(FromQt(input)) ? Acceptable : Invalid;
  }

 private:
  std::function<bool(const String&)> accepts_;
};

class Edit : public Typed<QLineEdit> {
 public:
  Edit(QWidget* parent, std::function<bool(const String&)> accepts) : Typed(parent) {
    if (accepts) Qt().setValidator(new AcceptingValidator(&Qt(), std::move(accepts)));
  }
};

class Button : public Typed<QPushButton> {
 public:
  Button(QWidget* parent, std::function<void()> clicked) : Typed(parent) {
    // No default button: Enter presses nothing, even on a focused button.
    Qt().setAutoDefault(false);
    if (clicked) QObject::connect(&Qt(), &QPushButton::clicked, std::move(clicked));
  }
};

class RadioButton : public Typed<QRadioButton> {
 public:
  using Typed::Typed;
  bool Checked() const override { return Qt().isChecked(); }
  void SetChecked(bool checked) override { Qt().setChecked(checked); }
};

class GroupFrame : public Typed<QGroupBox> {
 public:
  explicit GroupFrame(QWidget* parent) : Typed(parent) {
    Qt().setFocusPolicy(Qt::NoFocus);
    Qt().lower();
  }
};

class Panel : public Typed<QLabel> {
 public:
  explicit Panel(QWidget* parent) : Typed(parent) {
    Qt().setAlignment(Qt::AlignCenter);
    Qt().setFocusPolicy(Qt::NoFocus);
  }
  void SetBevel(TPanelBevel bevel) override {
    switch (bevel) {
      case TPanelBevel::bvNone:
        Qt().setFrameStyle(QFrame::NoFrame);
        break;
      case TPanelBevel::bvLowered:
        Qt().setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
      case TPanelBevel::bvRaised:
        Qt().setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    }
    Qt().setLineWidth(1);
  }
};

// The local files a drag carries, by their paths' own bytes: a file
// manager's address holds a name that is not UTF-8 percent-encoded.
std::vector<String> LocalFiles(const QMimeData& data) {
  std::vector<String> files;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile() || url.path().isEmpty()) continue;
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    files.push_back(FromPath(std::filesystem::path(path.toStdString())));
  }
  return files;
}

// Takes a drag of files before the widget does (an edit would insert the
// files' addresses as text). The drop is always a copy: a move that the file
// manager proposes (Shift, or its own default) would have it delete the list.
class DropFilter final : public QObject {
 public:
  explicit DropFilter(std::function<void(const std::vector<String>&)> dropped) : dropped_(std::move(dropped)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto& drag = static_cast<QDropEvent&>(*event);
    if (!(drag.possibleActions() & Qt::CopyAction)) return false;
    const std::vector<String> files = LocalFiles(*drag.mimeData());
    if (files.empty()) return false;
    drag.setDropAction(Qt::CopyAction);
    drag.accept();
    if (type == QEvent::Drop) dropped_(files);
    return true;
  }

 private:
  std::function<void(const std::vector<String>&)> dropped_;
};

QColor ToQt(TColor color) {
  const auto value = static_cast<std::uint32_t>(color);
  if (IsSystemColor(color)) return QApplication::palette().color(QPalette::Button);
  return QColor(value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF);
}

}  // namespace

native::TextExtent QtControl::ExtentOfText() const {
  const QSize size = widget_->fontMetrics().size(Qt::TextSingleLine, ToQt(Text()));
  return {size.width(), size.height()};
}

QIcon LoadIcon(const TIcon& icon) {
  QIcon loaded;
  const QDir pictures(":/vcl/icons/" + ToQt(icon.ResourceName()));
  for (const QString& picture : pictures.entryList(QDir::Files)) loaded.addFile(pictures.filePath(picture));
  return loaded;
}

QtForm::QtForm() : window_(std::make_unique<QWidget>()) {
  window_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
}

void QtForm::SetClientSize(int width, int height) {
  if (fixed_) {
    window_->setFixedSize(width, height);
  } else {
    window_->resize(width, height);
  }
}

void QtForm::SetColor(TColor color) {
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, ToQt(color));
  window_->setPalette(palette);
  window_->setAutoFillBackground(true);
}

void QtForm::SetFont(const String& family, int pixelHeight, const String& substitute) {
  QFont::insertSubstitution(ToQt(family), ToQt(substitute));
  QFont font(ToQt(family));
  font.setPixelSize(pixelHeight);
  window_->setFont(font);
}

void QtForm::SetIcon(const TIcon& icon) { window_->setWindowIcon(LoadIcon(icon)); }

// The focus starts on the first control of the tab order that can take it,
// as in a dialog, not wherever the window system leaves it.
void QtForm::Show() {
  window_->show();
  if (!window_->focusWidget()) {
    for (QWidget* at = window_->nextInFocusChain(); at != window_.get(); at = at->nextInFocusChain()) {
      if (at->isEnabled() && (at->focusPolicy() & Qt::TabFocus)) {
        at->setFocus(Qt::ActiveWindowFocusReason);
        break;
      }
    }
  }
}

void QtForm::AcceptDroppedFiles(std::function<void(const std::vector<String>& files)> dropped) {
  dropFilter_.reset();
  window_->setAcceptDrops(static_cast<bool>(dropped));
  if (!dropped) return;
  dropFilter_ = std::make_unique<DropFilter>(std::move(dropped));
  window_->installEventFilter(dropFilter_.get());
  for (QWidget* control : window_->findChildren<QWidget*>()) control->installEventFilter(dropFilter_.get());
}

namespace {

std::unique_ptr<QtControl> NewControl(QWidget* parent, native::ControlKind kind, native::ControlEvents events) {
  switch (kind) {
    case native::ControlKind::Label:
      return std::make_unique<Typed<QLabel>>(parent);
    case native::ControlKind::Edit:
      return std::make_unique<Edit>(parent, std::move(events.accepts));
    case native::ControlKind::Button:
      return std::make_unique<Button>(parent, std::move(events.clicked));
    case native::ControlKind::RadioButton:
      return std::make_unique<RadioButton>(parent);
    case native::ControlKind::GroupFrame:
      return std::make_unique<GroupFrame>(parent);
    case native::ControlKind::Panel:
      return std::make_unique<Panel>(parent);
  }
  return nullptr;
}

}  // namespace

// Qt's focus chain and stacking follow the order of creation already.
std::unique_ptr<native::Control> QtForm::CreateControl(native::ControlKind kind, native::ControlEvents events) {
  std::unique_ptr<QtControl> control = NewControl(window_.get(), kind, std::move(events));
  if (control && dropFilter_) control->Widget().installEventFilter(dropFilter_.get());
  return control;
}

}  // namespace vcl::qt

namespace vcl::native {
std::unique_ptr<Form> CreateForm() { return std::make_unique<qt::QtForm>(); }
}  // namespace vcl::native
