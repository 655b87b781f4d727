// The converter window on Linux with its real open dialog, driven by keys: a
// list whose folder and file names are code page 932 bytes, as unzip leaves
// those of a Windows archive.
#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/tform1_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"
#include "vcl/SysUtils.h"

namespace {

namespace fs = std::filesystem;
using korvel::test::DataPath;
using korvel::test::ReadFile;
using korvel::test::SameBytes;
using korvel::test::TForm1Test;
using vcl::String;

TEST_F(TForm1Test, ACodePage932ListIsListedChosenAndConvertedAsTbl2pdbConvertsIt) {
  vcl::TOpenDialog::ExecuteHook = nullptr;
  const fs::path folder = dir.path() / "\x83\x66\x81\x5B\x83\x5E";  // データ
  const std::string name = "\x97\x46\x92\x42";                      // 友達
  fs::create_directory(folder);
  fs::copy_file(DataPath("friends.tbl"), folder / (name + ".tbl"));
  fs::current_path(folder);

  QString listed;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return ADD_FAILURE() << "no dialog";
    auto* files = dialog->findChild<QListView*>("files");
    QTest::keyClick(files, Qt::Key_Down);
    listed = files->currentIndex().data().toString();
    QTest::keyClick(files, Qt::Key_Return);
    if (dialog->isVisible()) dialog->reject();
  });
  Click("Button1");
  EXPECT_EQ(listed, QString("友達.tbl"));
  EXPECT_EQ(vcl::ToPath(form->Edit1->Text()).native(), (folder / (name + ".tbl")).native());
  EXPECT_EQ(form->Edit2->Text(), String("友達"));
  EXPECT_EQ(vcl::ToPath(form->Edit3->Text()).native(), name + ".pdb");

  Click("Button2");
  EXPECT_FALSE(errorBox) << errorBox->message;
  const std::string window = ReadFile(folder / (name + ".pdb"));
  EXPECT_EQ(window.substr(0, 5), name + '\0');
  fs::remove(folder / (name + ".pdb"));
  const korvel::test::ProgramResult cli = korvel::test::RunProgram({KORVEL_TBL2PDB, name + ".tbl"}, folder);
  ASSERT_EQ(cli.exitCode, 0) << cli.err;
  EXPECT_TRUE(SameBytes(ReadFile(folder / (name + ".pdb")), window));
}

// The file manager's address of such a list percent-encodes bytes that are
// not UTF-8: a drop names that very file.
TEST_F(TForm1Test, ACodePage932ListDroppedIsTakenByItsBytes) {
  const fs::path folder = dir.path() / "\x83\x66\x81\x5B\x83\x5E";  // データ
  const std::string name = "\x97\x46\x92\x42";                      // 友達
  fs::create_directory(folder);
  fs::copy_file(DataPath("friends.tbl"), folder / (name + ".tbl"));
  vcl::testing::DropFiles(*form->Edit1, {vcl::FromPath(folder / (name + ".tbl"))});
  EXPECT_EQ(vcl::ToPath(form->Edit1->Text()).native(), (folder / (name + ".tbl")).native());
  EXPECT_EQ(form->Edit2->Text(), String("友達"));
  EXPECT_EQ(vcl::ToPath(form->Edit3->Text()).native(), name + ".pdb");
}

}  // namespace
