#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "vcl/SysUtils.h"
#include "vcl/Testing.h"
#include "vcl/qt/QtNative.h"

namespace vcl::testing {
namespace {

QWidget& WidgetOf(const TControl& control) { return static_cast<qt::QtControl&>(control.Native()).Widget(); }
QWidget& WindowOf(const TForm& form) { return static_cast<qt::QtForm&>(form.Native()).Window(); }

Rect FromQt(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

Qt::Key ToQt(Key key) {
  switch (key) {
    case Key::Enter:
      return Qt::Key_Return;
    case Key::KeypadEnter:
      return Qt::Key_Enter;
    case Key::Escape:
      return Qt::Key_Escape;
    case Key::Backspace:
      return Qt::Key_Backspace;
    case Key::Tab:
      return Qt::Key_Tab;
  }
  return Qt::Key_unknown;
}

}  // namespace

void ShowAndWait(TForm& form) {
  form.Show();
  if (!QTest::qWaitForWindowExposed(&WindowOf(form))) throw std::runtime_error("the form did not show");
}

bool IsVisible(const TForm& form) { return WindowOf(form).isVisible(); }

FormLook LookOf(const TForm& form) {
  const QWidget& window = WindowOf(form);
  return {qt::FromQt(window.windowTitle()), window.frameGeometry().x(), window.frameGeometry().y(), window.width(),
          window.height(), window.minimumSize() != window.maximumSize(), qt::FromQt(window.font().family()),
          window.font().pixelSize(), qt::FromQt(QFontInfo(window.font()).family()),
          static_cast<int>(window.windowIcon().availableSizes().size()),
          // Qt scales by itself: the layout's pixels are device-independent,
          // drawn at this many device pixels each.
          qRound(96 * window.windowHandle()->devicePixelRatio())};
}

Rect BoundsOf(const TControl& control) { return FromQt(WidgetOf(control).geometry()); }

TextRoom TextRoomOf(const TControl& control) {
  const QWidget& widget = WidgetOf(control);
  return {widget.fontMetrics().horizontalAdvance(qt::ToQt(control.Native().Text())), widget.contentsRect().width()};
}

String ClassOf(const TControl& control) { return String::FromUtf8(WidgetOf(control).metaObject()->className()); }

bool HasToolTip(const TControl& control) { return !WidgetOf(control).toolTip().isEmpty(); }

bool IsAbove(const TControl& upper, const TControl& lower) {
  const QObjectList& siblings = WidgetOf(upper).parentWidget()->children();
  // Later siblings are drawn over earlier ones.
  return siblings.indexOf(&WidgetOf(upper)) > siblings.indexOf(&WidgetOf(lower));
}

void Click(TControl& control) { QTest::mouseClick(&WidgetOf(control), Qt::LeftButton); }

namespace {

void TypeInto(QWidget& widget, const String& text) {
  for (const QChar character : qt::ToQt(text)) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QApplication::sendEvent(&widget, &release);
  }
}

// The control of `form` that has the keyboard focus, or that gets it when
// its window is active again; nullptr when none.
QWidget* FocusedWidget(const TForm& form) {
  QWidget& window = WindowOf(form);
  QWidget* focus = window.isActiveWindow() ? QApplication::focusWidget() : window.focusWidget();
  return focus && window.isAncestorOf(focus) ? focus : nullptr;
}

}  // namespace

void Type(TControl& control, const String& text) {
  QWidget& widget = WidgetOf(control);
  widget.setFocus();
  TypeInto(widget, text);
}

void TypeIntoFocus(const TForm& form, const String& text) {
  if (QWidget* focus = FocusedWidget(form)) TypeInto(*focus, text);
}

String FocusedControl(const TForm& form) {
  const QWidget* focus = FocusedWidget(form);
  return focus ? qt::FromQt(focus->objectName()) : String();
}

void Paste(TControl& control, const String& text) {
  QApplication::clipboard()->setText(qt::ToQt(text));
  WidgetOf(control).setFocus();
  QTest::keyClick(&WidgetOf(control), Qt::Key_V, Qt::ControlModifier);
}

void Press(TControl& control, Key key) {
  WidgetOf(control).setFocus();
  QTest::keyClick(&WidgetOf(control), ToQt(key));
}

// As a file manager offers files: their addresses, and the same as text,
// which an edit would take. It proposes a move, as one does with Shift held.
void DropFiles(TControl& control, const std::vector<String>& files) {
  QWidget* target = &WidgetOf(control);
  while (target && !target->acceptDrops()) target = target->parentWidget();
  if (!target) return;
  QList<QUrl> urls;
  QString text;
  for (const String& file : files) {
    const QByteArray path(ToPath(file).native().c_str());
    urls.push_back(QUrl::fromEncoded("file://" + path.toPercentEncoding("/")));
    text += urls.back().toString() + "\n";
  }
  QMimeData data;
  data.setUrls(urls);
  data.setText(text);
  const QPointF at = WidgetOf(control).mapTo(target, WidgetOf(control).rect().center());
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::ShiftModifier);
  enter.setDropAction(Qt::MoveAction);
  enter.ignore();
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return;
  QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
  drop.setDropAction(enter.dropAction());
  drop.ignore();
  QApplication::sendEvent(target, &drop);
  if (drop.isAccepted() && drop.dropAction() == Qt::MoveAction) {
    throw std::logic_error("the drop was taken as a move: the file manager would delete the file");
  }
}

// Presses Tab from the first control until the focus comes round again.
std::vector<String> TabChain(const TForm& form) {
  QWidget& window = WindowOf(form);
  window.activateWindow();
  QWidget* first = window.nextInFocusChain();
  while (first != &window && !(first->isEnabled() && (first->focusPolicy() & Qt::TabFocus))) {
    first = first->nextInFocusChain();
  }
  first->setFocus(Qt::TabFocusReason);
  std::vector<String> names;
  for (QWidget* at = first; at && names.size() < 100;) {
    names.push_back(qt::FromQt(at->objectName()));
    QTest::keyClick(at, Qt::Key_Tab);
    at = QApplication::focusWidget();
    if (at == first) break;
  }
  return names;
}

class PaintLog::Watch : public QObject {
 public:
  Watch(TControl& control, std::vector<String>& texts) : control_(control), texts_(texts) {
    WidgetOf(control).installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &WidgetOf(control_) && event->type() == QEvent::Paint) texts_.push_back(control_.Native().Text());
    return false;
  }

 private:
  TControl& control_;
  std::vector<String>& texts_;
};

PaintLog::PaintLog(TControl& control) : watch_(std::make_unique<Watch>(control, texts_)) {}

PaintLog::~PaintLog() = default;

}  // namespace vcl::testing
