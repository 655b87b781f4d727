// The Qt backend's real modal dialogs, answered by a timer once they are open.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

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

class QtDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void openDialogShowsTheFiltersAndAcceptsANewName() {
    QTemporaryDir dir;
    vcl::TOpenDialog dialog(nullptr);
    dialog.SetFilter(u"ZELVIOデータファイル(*.tbl)|*.tbl|全てのファイル(*.*)|*.*");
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
    QCOMPARE(QString::fromStdU16String(dialog.FileName().Utf16()), chosen);
    QCOMPARE(QDir::currentPath(), dir.path());

    QString openedIn;
    WhenModalOpens<QFileDialog>([&](QFileDialog* shown) {
      openedIn = shown->directory().path();
      shown->reject();
    });
    QVERIFY(!dialog.Execute());
    QCOMPARE(openedIn, dir.path());
    QCOMPARE(QString::fromStdU16String(dialog.FileName().Utf16()), chosen);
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

  // Qt's own texts, such as the open dialog's, follow the language asked for.
  void japaneseGivesQtsOwnTextsInJapanese() {
    const auto cancelText = [] {
      QString text;
      WhenModalOpens<QFileDialog>([&](QFileDialog* shown) {
        for (const QPushButton* button : shown->findChildren<QPushButton*>()) {
          if (button->text().contains("Cancel") || button->text().contains("キャンセル")) text = button->text();
        }
        shown->reject();
      });
      vcl::TOpenDialog(nullptr).Execute();
      return text;
    };
    vcl::Application->SetLanguage("ja");
    const QString japanese = cancelText();
    vcl::Application->SetLanguage("en");
    const QString english = cancelText();
    QVERIFY2(japanese.contains("キャンセル"), qPrintable(japanese));
    QVERIFY2(english.contains("Cancel"), qPrintable(english));
  }
};

int main(int argc, char* argv[]) {
  vcl::TApplication application(argc, argv);
  QtDialogsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "qt_dialogs_test.moc"
