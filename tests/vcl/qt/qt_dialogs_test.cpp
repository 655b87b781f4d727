// The Qt backend's real modal dialogs, answered by a timer once they are open.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {

namespace fs = std::filesystem;

const vcl::String kFilter = u"ZELVIOデータファイル(*.tbl)|*.tbl|全てのファイル(*.*)|*.*";
// Names as unzip leaves those of a Windows archive: code page 932 bytes.
const std::string kFolderBytes = "\x83\x66\x81\x5B\x83\x5E";  // データ
const std::string kListBytes = "\x97\x46\x92\x42.tbl";        // 友達.tbl

// A fresh folder, removed by std::filesystem: Qt could not remove names that it cannot list.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "qt_dialogs_tests-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }
  QString Shown(const char* under = nullptr) const {
    return QString::fromStdString((under ? path_ / under : path_).string());
  }

 private:
  fs::path path_;
};

QStringList Listed(QDialog* dialog) {
  QStringList names;
  const QAbstractItemModel* model = dialog->findChild<QListView*>("files")->model();
  for (int row = 0; row < model->rowCount(); ++row) names << model->index(row, 0).data().toString();
  return names;
}

QList<QModelIndex> RowsShowing(QDialog* dialog, const QString& name) {
  QList<QModelIndex> rows;
  const QAbstractItemModel* model = dialog->findChild<QListView*>("files")->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    if (model->index(row, 0).data().toString() == name) rows << model->index(row, 0);
  }
  return rows;
}

QPoint RowCentre(QDialog* dialog, const QModelIndex& row) {
  return dialog->findChild<QListView*>("files")->visualRect(row).center();
}

void Click(QDialog* dialog, const QModelIndex& row) {
  QTest::mouseClick(dialog->findChild<QListView*>("files")->viewport(), Qt::LeftButton, {}, RowCentre(dialog, row));
}

// Qt's double click is the second click of two, as a mouse gives it.
void DoubleClick(QDialog* dialog, const QModelIndex& row) {
  Click(dialog, row);
  QTest::mouseDClick(dialog->findChild<QListView*>("files")->viewport(), Qt::LeftButton, {}, RowCentre(dialog, row));
}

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
  // A list unpacked from a Windows archive keeps the code page 932 bytes of its
  // name and of its folder's: listed readably, given back byte for byte.
  void openDialogStartsInACodePage932FolderAndGivesTheChosenNameByteForByte() {
    const TempFolder root;
    const fs::path folder = root.path() / kFolderBytes;
    fs::create_directories(folder / "sub");
    for (const std::string& name : {kListBytes, std::string("友達.tbl"), std::string("plain.tbl"),
                                    std::string("notes.txt"), std::string(".hidden.tbl")}) {
      std::ofstream(folder / name) << "x";
    }
    fs::current_path(folder);
    std::set<std::string> chosen;
    for (int twin = 0; twin < 2; ++twin) {
      vcl::TOpenDialog dialog(nullptr);
      dialog.SetFilter(kFilter);
      QString shownFolder;
      QStringList listed;
      QString typed;
      WhenModalOpens<QDialog>([&](QDialog* shown) {
        shownFolder = shown->findChild<QLineEdit*>("folder")->text();
        listed = Listed(shown);
        // The UTF-8 name and the code page 932 one read alike: each row is its own file.
        Click(shown, RowsShowing(shown, "友達.tbl").at(twin));
        typed = shown->findChild<QLineEdit*>("fileName")->text();
        QTest::keyClick(shown->findChild<QListView*>("files"), Qt::Key_Return);
      });
      QVERIFY(dialog.Execute());
      QCOMPARE(shownFolder, root.Shown("データ"));
      QCOMPARE(listed, QStringList({"sub", "plain.tbl", "友達.tbl", "友達.tbl"}));
      QCOMPARE(typed, QString("友達.tbl"));
      chosen.insert(vcl::ToPath(dialog.FileName()).native());
      QCOMPARE(fs::current_path().native(), folder.native());
    }
    QCOMPARE(chosen, (std::set<std::string>{(folder / kListBytes).native(), (folder / "友達.tbl").native()}));
  }

  void openDialogGoesIntoFoldersFiltersByTypeAndAcceptsANewName() {
    const TempFolder root;
    const fs::path& top = root.path();
    fs::create_directory(top / kFolderBytes);
    std::ofstream(top / kFolderBytes / kListBytes) << "x";
    std::ofstream(top / kFolderBytes / "notes.txt") << "x";
    std::ofstream(top / "a.TBL") << "x";
    fs::create_directory(top / "gone");
    fs::current_path(top);
    vcl::TOpenDialog dialog(nullptr);
    dialog.SetFilter(kFilter);
    QStringList types;
    QStringList folders;
    std::vector<QStringList> listed;
    WhenModalOpens<QDialog>([&](QDialog* shown) {
      auto* type = shown->findChild<QComboBox*>("fileType");
      for (int i = 0; i < type->count(); ++i) types << type->itemText(i);
      listed.push_back(Listed(shown));
      // A folder that has gone since it was listed is not gone into.
      fs::remove(top / "gone");
      DoubleClick(shown, RowsShowing(shown, "gone").at(0));
      folders << shown->findChild<QLineEdit*>("folder")->text();
      DoubleClick(shown, RowsShowing(shown, "データ").at(0));
      folders << shown->findChild<QLineEdit*>("folder")->text();
      listed.push_back(Listed(shown));
      QTest::keyClick(type, Qt::Key_Down);
      listed.push_back(Listed(shown));
      QTest::mouseClick(shown->findChild<QToolButton*>("up"), Qt::LeftButton);
      listed.push_back(Listed(shown));
      QTest::keyClicks(shown->findChild<QLineEdit*>("fileName"), "new.tbl");
      QTest::keyClick(shown->findChild<QLineEdit*>("fileName"), Qt::Key_Return);
    });
    QVERIFY(dialog.Execute());
    QCOMPARE(types, QStringList({"ZELVIOデータファイル(*.tbl)", "全てのファイル(*.*)"}));
    QCOMPARE(listed.at(0), QStringList({"gone", "データ", "a.TBL"}));
    QCOMPARE(folders, QStringList({root.Shown(), root.Shown("データ")}));
    QCOMPARE(listed.at(1), QStringList({"友達.tbl"}));
    QCOMPARE(listed.at(2), QStringList({"notes.txt", "友達.tbl"}));
    QCOMPARE(listed.at(3), QStringList({"データ", "a.TBL"}));
    QCOMPARE(QString::fromStdU16String(dialog.FileName().Utf16()), root.Shown("new.tbl"));
  }

  void openDialogOpensAtTheFileChosenBeforeAndCancelChangesNothing() {
    const TempFolder root;
    const fs::path folder = root.path() / kFolderBytes;
    fs::create_directory(folder);
    std::ofstream(folder / kListBytes) << "x";
    std::ofstream(folder / "other.tbl") << "x";
    vcl::TOpenDialog dialog(nullptr);
    dialog.SetFilter(kFilter);
    dialog.SetFileName(vcl::FromPath(folder / kListBytes));
    QString shownFolder;
    QString typed;
    QString current;
    WhenModalOpens<QDialog>([&](QDialog* shown) {
      shownFolder = shown->findChild<QLineEdit*>("folder")->text();
      typed = shown->findChild<QLineEdit*>("fileName")->text();
      current = shown->findChild<QListView*>("files")->currentIndex().data().toString();
      QTest::keyClick(shown->findChild<QLineEdit*>("fileName"), Qt::Key_Escape);
    });
    QVERIFY(!dialog.Execute());
    QCOMPARE(shownFolder, root.Shown("データ"));
    QCOMPARE(typed, QString("友達.tbl"));
    QCOMPARE(current, QString("友達.tbl"));
    QCOMPARE(vcl::ToPath(dialog.FileName()).native(), (folder / kListBytes).native());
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

  // A long Japanese message wraps where it pauses, never inside a word: no
  // line ends between two kana or kanji.
  void errorBoxWrapsJapaneseBetweenWords() {
    const QString message =
        "変換元ファイル「/home/user/とても長い名前のディレクトリ/友達の誕生日のリスト.tbl」を読み直すための"
        "一時ファイルをディレクトリ「/var/tmp/作業用のディレクトリ」に書き込めません: "
        "そのようなファイルやディレクトリはありません";
    QString shown;
    QStringList lines;
    WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
      const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
      QVERIFY(label);
      shown = label->text();
      QTextLayout layout(shown, label->font());
      QTextOption option;
      option.setWrapMode(QTextOption::WordWrap);
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        lines << shown.mid(line.textStart(), line.textLength()).remove(QChar(0x2060));
      }
      layout.endLayout();
      box->accept();
    });
    vcl::Application->ShowException(std::runtime_error(message.toStdString()));
    QCOMPARE(shown.remove(QChar(0x2060)), message);
    QVERIFY2(lines.size() > 1, qPrintable(lines.join('|')));
    const auto letter = [](QChar c) { return c.unicode() >= 0x3041 && c.unicode() <= 0x9FFF; };
    for (qsizetype at = 1; at < lines.size(); ++at) {
      const QString before = lines[at - 1].trimmed();
      QVERIFY2(!(letter(before.back()) && letter(lines[at].front())), qPrintable(lines.join('|')));
    }
  }

  // Qt's own texts, such as those of its file dialog that ours takes, follow the language asked for.
  void japaneseGivesQtsOwnTextsInJapanese() {
    const auto cancelText = [] {
      QString text;
      WhenModalOpens<QDialog>([&](QDialog* shown) {
        for (const QPushButton* button : shown->findChildren<QPushButton*>()) {
          if (button->text().contains("Cancel") || button->text().contains("キャンセル")) text = button->text();
        }
        for (const QLabel* label : shown->findChildren<QLabel*>()) text += " " + label->text();
        shown->reject();
      });
      vcl::TOpenDialog(nullptr).Execute();
      return text;
    };
    vcl::Application->SetLanguage("ja");
    const QString japanese = cancelText();
    vcl::Application->SetLanguage("en");
    const QString english = cancelText();
    QVERIFY2(japanese.contains("キャンセル") && japanese.contains("ファイルの種類:"), qPrintable(japanese));
    QVERIFY2(english.contains("Cancel") && english.contains("Files of type:"), qPrintable(english));
  }
};

int main(int argc, char* argv[]) {
  vcl::TApplication application(argc, argv);
  QtDialogsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "qt_dialogs_test.moc"
