// The Korvel Data Converter window program.
#include "app/Unit1.h"
#include "app/main_icon.h"

using vcl::Application;

int main(int argc, char* argv[]) {
  try {
    vcl::TApplication application(argc, argv);
    try {
      Application->Initialize();
      Application->SetTitle("Korvel Data Converter");
      Application->SetIcon(MainIcon());
      Application->CreateForm(Form1);
      Application->Run();
    } catch (const std::exception& error) {
      Application->ShowException(error);
    }
  } catch (const std::exception&) {
    // Qt itself could not start; it has said why on standard error.
  }
  return 0;
}
