#pragma once
// The converter's one window.

#include <cstdint>

#include "convert/format/byte_sink.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TForm1 : public vcl::TForm {
 public:  // the designer's controls and handlers
  vcl::TPanel* Panel1;
  vcl::TEdit* Edit1;
  vcl::TButton* Button1;
  vcl::TRadioGroup* RadioGroup1;
  vcl::TRadioButton* RadioButton1;
  vcl::TRadioButton* RadioButton2;
  vcl::TRadioButton* RadioButton3;
  vcl::TLabel* Label1;
  vcl::TButton* Button2;
  vcl::TOpenDialog* OpenDialog1;
  vcl::TButton* Button3;
  vcl::TEdit* Edit2;
  vcl::TLabel* Label2;
  vcl::TEdit* Edit3;
  vcl::TLabel* Label3;
  void Button1Click(vcl::TObject* Sender);
  void Button2Click(vcl::TObject* Sender);
  void Button3Click(vcl::TObject* Sender);

 private:
  // The form's published routines: the header for the window's current name
  // and kind, and the byte order of the database's integers. The window
  // itself calls neither, as its convert handler leaves the run to the
  // library, whose own these wrap; they are part of what the form offers,
  // not leftovers, and stay.
  void WriteDbHeader(korvel::ByteSink& out, std::uint16_t recordCount);
  std::uint32_t ReverseBytes(std::uint32_t value, int count);

 public:
  explicit TForm1(vcl::TComponent* Owner);
  // A list handed to the program (its command line, "Open with", a drop) is
  // taken as the open dialog's choice is.
  void OpenSourceList(const vcl::String& path);

 private:
  void TakeSourceList(const vcl::String& path);
};

extern TForm1* Form1;

// The status line's caption while no conversion runs, in the user's language.
vcl::String IdleCaption();
