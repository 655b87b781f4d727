// The component layer's own behaviour where the window tests cannot see it:
// the real modal dialogs (answered by a timer), byte counting and file names.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

namespace {

// Runs `answer` on the modal widget of type Widget once it is open.
template <class Widget, class Answer>
void WhenModalOpens(Answer answer) {
  QTimer::singleShot(0, [answer] {
    auto* widget = qobject_cast<Widget*>(QApplication::activeModalWidget());
    QVERIFY(widget);
    answer(widget);
  });
}

}  // namespace

class VclTest : public QObject {
  Q_OBJECT

 private slots:
  void cp932ByteLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::newRow("ascii") << "Korvel_DefultDat" << 16;
    QTest::newRow("kanji and kana") << "誕生日リスト" << 12;
    QTest::newRow("half-width katakana") << "ｺﾙｳﾞｪﾙ" << 6;
    QTest::newRow("mixed") << "PalmでのDB名" << 12;
    QTest::newRow("outside code page 932 counts two") << "a🎂" << 3;
  }

  void cp932ByteLength() {
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QCOMPARE(vcl::Cp932ByteLength(text), bytes);
  }

  void fileNameFunctions() {
    QCOMPARE(vcl::ExtractFileName("/home/u/友達.tbl"), QString("友達.tbl"));
    QCOMPARE(vcl::ChangeFileExt("/home/u.d/friends.data.tbl", ".pdb"), QString("/home/u.d/friends.data.pdb"));
    QCOMPARE(vcl::ChangeFileExt("/home/u.d/friends", ".pdb"), QString("/home/u.d/friends.pdb"));
  }

  void openDialogShowsTheFiltersAndAcceptsANewName() {
    QTemporaryDir dir;
    vcl::TOpenDialog dialog(nullptr);
    dialog.SetFilter("ZELVIOデータファイル(*.tbl)|*.tbl|全てのファイル(*.*)|*.*");
    const QString chosen = dir.filePath("not-yet-there");
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::ExistingFile;
    WhenModalOpens<QFileDialog>([&](QFileDialog* shown) {
      filters = shown->nameFilters();
      mode = shown->fileMode();
      shown->selectFile(chosen);
      static_cast<QDialog*>(shown)->accept();
    });
    QVERIFY(dialog.Execute());
    QCOMPARE(filters, QStringList({"ZELVIOデータファイル(*.tbl) (*.tbl)", "全てのファイル(*.*) (*)"}));
    QCOMPARE(mode, QFileDialog::AnyFile);
    QCOMPARE(dialog.FileName(), chosen);
    QCOMPARE(QDir::currentPath(), dir.path());

    QString openedIn;
    WhenModalOpens<QFileDialog>([&](QFileDialog* shown) {
      openedIn = shown->directory().path();
      shown->reject();
    });
    QVERIFY(!dialog.Execute());
    QCOMPARE(openedIn, dir.path());
    QCOMPARE(dialog.FileName(), chosen);
  }

  void errorBoxShowsTheMessageUnderTheTitle() {
    vcl::Application->SetTitle("Korvel Data Converter");
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = box->standardButtons();
      box->accept();
    });
    vcl::Application->ShowException(std::runtime_error("cannot open the source list \"a.tbl\""));
    QCOMPARE(title, QString("Korvel Data Converter"));
    QCOMPARE(text, QString("cannot open the source list \"a.tbl\""));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }

  void exceptionsFromAClickHandlerReachTheErrorBox() {
    QString shown;
    vcl::TApplication::ErrorBoxHook = [&](const QString&, const QString& message) { shown = message; };
    vcl::TForm form(nullptr);
    auto* button = new vcl::TButton(&form);
    button->OnClick = [](vcl::TObject*) { throw std::runtime_error("disk full"); };
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    vcl::TApplication::ErrorBoxHook = nullptr;
    QCOMPARE(shown, QString("disk full"));
  }
};

int main(int argc, char* argv[]) {
  vcl::TApplication application(argc, argv);
  VclTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "vcl_test.moc"
