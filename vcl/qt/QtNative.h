#pragma once
// The Qt backend's native parts, shared by its sources and its test driver.

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "vcl/Native.h"

namespace vcl::qt {

inline QString ToQt(const String& text) { return QString::fromStdU16String(text.Utf16()); }
inline String FromQt(const QString& text) { return text.toStdU16String(); }

// One widget on a form, owned here: it goes before the form's window does.
class QtControl : public native::Control {
 public:
  explicit QtControl(std::unique_ptr<QWidget> widget) : widget_(std::move(widget)) {}
  QWidget& Widget() const { return *widget_; }

  void SetName(const String& name) override { widget_->setObjectName(ToQt(name)); }
  void SetBounds(int left, int top, int width, int height) override { widget_->setGeometry(left, top, width, height); }
  bool Enabled() const override { return widget_->isEnabled(); }
  void SetEnabled(bool enabled) override { widget_->setEnabled(enabled); }
  native::TextExtent ExtentOfText() const override;
  void Repaint() override { widget_->repaint(); }

 private:
  std::unique_ptr<QWidget> widget_;
};

class QtForm : public native::Form {
 public:
  QtForm();
  QWidget& Window() const { return *window_; }

  String Caption() const override { return FromQt(window_->windowTitle()); }
  void SetCaption(const String& caption) override { window_->setWindowTitle(ToQt(caption)); }
  void SetFixedBorder(bool fixed) override { fixed_ = fixed; }
  void SetClientSize(int width, int height) override;
  void SetPosition(int left, int top) override { window_->move(left, top); }
  void SetColor(TColor color) override;
  void SetFont(const String& family, int pixelHeight, const String& substitute) override;
  void SetIcon(const TIcon& icon) override;
  void Show() override;
  void Close() override { window_->close(); }
  void AcceptDroppedFiles(std::function<void(const std::vector<String>& files)> dropped) override;
  std::unique_ptr<native::Control> CreateControl(native::ControlKind kind, native::ControlEvents events) override;

 private:
  std::unique_ptr<QWidget> window_;
  bool fixed_ = false;
  // Takes drops of files for the window and each of its controls.
  std::unique_ptr<QObject> dropFilter_;
};

// The program's icon in every size it carries (see vcl_program_resources).
QIcon LoadIcon(const TIcon& icon);

}  // namespace vcl::qt
