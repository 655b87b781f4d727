#include "vcl/Forms.h"

#include "vcl/Native.h"

namespace vcl {

TApplication* Application = nullptr;
std::function<void(const String&, const String&)> TApplication::ErrorBoxHook;

TForm::TForm(TComponent* Owner) : TComponent(Owner), native_(native::CreateForm()) {}

TForm::~TForm() { DestroyComponents(); }

String TForm::Caption() const { return native_->Caption(); }

void TForm::SetCaption(const String& caption) { native_->SetCaption(caption); }

void TForm::SetBorderStyle(TFormBorderStyle style) { native_->SetFixedBorder(style == TFormBorderStyle::bsSingle); }

void TForm::SetClientSize(int width, int height) { native_->SetClientSize(width, height); }

void TForm::SetPosition(int left, int top) { native_->SetPosition(left, top); }

void TForm::SetColor(TColor color) { native_->SetColor(color); }

void TForm::SetFont(const String& family, int pixelHeight, const String& substitute) {
  native_->SetFont(family, pixelHeight, substitute);
}

void TForm::SetIcon(const TIcon& icon) { native_->SetIcon(icon); }

void TForm::Show() { native_->Show(); }

void TForm::Close() { native_->Close(); }

void TForm::SetOnDropFiles(TDropFilesEvent handler) {
  if (!handler) {
    native_->AcceptDroppedFiles(nullptr);
    return;
  }
  native_->AcceptDroppedFiles([this, handler = std::move(handler)](const std::vector<String>& files) {
    try {
      handler(this, files);
    } catch (const std::exception& error) {
      Application->ShowException(error);
    }
  });
}

TApplication::TApplication(int& argc, char** argv, const String& noDisplay)
    : TComponent(nullptr), native_(native::CreateApplication(argc, argv, noDisplay)) {
  Application = this;
}

TApplication::~TApplication() {
  DestroyComponents();
  Application = nullptr;
}

void TApplication::SetIcon(const TIcon& icon) { native_->SetIcon(icon); }

void TApplication::SetLanguage(const String& language) { native_->SetLanguage(language); }

void TApplication::SetDesktopEntry(const String& name) { native_->SetDesktopEntry(name); }

const std::vector<String>& TApplication::Arguments() const {
  if (!arguments_) arguments_ = native_->Arguments();
  return *arguments_;
}

int TApplication::ParamCount() const { return static_cast<int>(Arguments().size()); }

String TApplication::ParamStr(int index) const {
  const std::vector<String>& arguments = Arguments();
  return index >= 1 && index <= static_cast<int>(arguments.size()) ? arguments[static_cast<std::size_t>(index - 1)]
                                                                   : String();
}

void TApplication::Run() {
  if (mainForm_) native_->Run(mainForm_->Native());
}

void TApplication::ShowException(const std::exception& error) {
  const String message = String::FromUtf8(error.what());
  if (ErrorBoxHook) {
    ErrorBoxHook(title_, message);
    return;
  }
  native_->ShowErrorBox(title_, message, mainForm_ ? &mainForm_->Native() : nullptr);
}

}  // namespace vcl
