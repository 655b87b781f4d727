/*
 * Gives each test a fresh TForm1 whose dialogs are answered from fields: nextFileName is what the
 * open dialog returns, and errorBox keeps the last error shown. SetUp installs the hooks before it
 * creates and shows the form, and TearDown destroys the form before it clears them. A test fills
 * edits and clicks through the helpers, then looks at the form, errorBox and the files in dir.
 */
#pragma once
// The converter window shown for one test, with the file dialog and the error
// box answered through their seams; each test's folder is its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/Unit1.h"
#include "tests/support/test_files.h"
#include "vcl/SysUtils.h"
#include "vcl/Testing.h"

namespace korvel::test {

struct ErrorBox {
  vcl::String caption;
  vcl::String message;
};

class TForm1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    vcl::TApplication::ErrorBoxHook = [this](const vcl::String& caption, const vcl::String& message) {
      errorBox = ErrorBox{caption, message};
    };
    // With nextFileName unset, the dialog counts as cancelled.
    vcl::TOpenDialog::ExecuteHook = [this](const vcl::TOpenDialog&) { return nextFileName; };
    form = std::make_unique<TForm1>(nullptr);
    vcl::testing::ShowAndWait(*form);
  }

  void TearDown() override {
    form.reset();
    vcl::TApplication::ErrorBoxHook = nullptr;
    vcl::TOpenDialog::ExecuteHook = nullptr;
    // Choosing a file moves the process into dir, so it must leave before dir is destroyed, which
    // happens after TearDown.
    std::filesystem::current_path(startFolder);
  }

  vcl::TControl& Control(const vcl::String& name) const { return vcl::testing::Find(*form, name); }
  vcl::TEdit& Edit(const vcl::String& name) const { return vcl::testing::Find<vcl::TEdit>(*form, name); }
  void Click(const vcl::String& name) const { vcl::testing::Click(Control(name)); }
  vcl::String InDir(const char* name) const { return vcl::FromPath(dir.path() / vcl::ToPath(name)); }
  bool ExistsInDir(const char* name) const { return std::filesystem::exists(dir.path() / name); }

  // Valid fields for a conversion of the fixture list into out.pdb.
  void FillForConversion() const {
    // Overwriting lets one test fill the form several times.
    std::filesystem::copy_file(DataPath("friends.tbl"), dir.path() / "friends.tbl",
                               std::filesystem::copy_options::overwrite_existing);
    Edit("Edit1").SetText(InDir("friends.tbl"));
    Edit("Edit2").SetText("friends");
    Edit("Edit3").SetText(InDir("out.pdb"));
  }

  TempDir dir;
  std::filesystem::path startFolder = std::filesystem::current_path();
  std::unique_ptr<TForm1> form;
  std::optional<ErrorBox> errorBox;
  std::optional<vcl::String> nextFileName;
};

}  // namespace korvel::test
