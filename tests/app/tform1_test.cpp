// The converter window, driven as a user would: controls found by name, clicks
// and keys through QTest, the file dialog and error box through their seams.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "app/Unit1.h"
#include "convert/conversion.h"

using vcl::String;

namespace {

std::string ReadBytes(const QString& path) {
  std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

QString FixturePath(const char* name) { return QString(KORVEL_TEST_DATA_DIR "/") + name; }

// Types `text` key by key, as a keyboard or input method would deliver it.
void Type(QWidget* widget, const QString& text) {
  for (const QChar character : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QApplication::sendEvent(widget, &release);
  }
}

struct ErrorBox {
  QString caption;
  QString message;
};

// Records what the widget showed each time it was painted.
class PaintedTexts : public QObject {
 public:
  explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint) texts << label_->text();
    return false;
  }

 private:
  QLabel* label_;
};

}  // namespace

class TForm1Test : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form;
  std::optional<ErrorBox> errorBox;
  std::optional<QString> nextFileName;
  std::unique_ptr<QTemporaryDir> dir;
  QString startFolder = QDir::currentPath();

  QWidget* window() const { return form->ClientWidget(); }
  template <class Widget>
  Widget* find(const char* name) const {
    auto* widget = window()->findChild<Widget*>(name);
    if (!widget) qFatal("no control %s", name);
    return widget;
  }
  QString inDir(const QString& name) const { return dir->filePath(name); }

  // Valid fields for a conversion of the fixture list into out.pdb.
  void fillForConversion() {
    QFile::copy(FixturePath("friends.tbl"), inDir("friends.tbl"));
    find<QLineEdit>("Edit1")->setText(inDir("friends.tbl"));
    find<QLineEdit>("Edit2")->setText("friends");
    find<QLineEdit>("Edit3")->setText(inDir("out.pdb"));
  }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    errorBox.reset();
    nextFileName.reset();
    vcl::TApplication::ErrorBoxHook = [this](const String& caption, const String& message) {
      errorBox = ErrorBox{caption, message};
    };
    vcl::TOpenDialog::ExecuteHook = [this](const vcl::TOpenDialog&) { return nextFileName; };
    form = std::make_unique<TForm1>(nullptr);
    form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
  }

  void cleanup() {
    form.reset();
    QDir::setCurrent(startFolder);
  }

  void windowDesign() {
    QCOMPARE(window()->windowTitle(), QString("Korvel Data Converter  Ver.1.0"));
    QCOMPARE(window()->size(), QSize(285, 185));
    QCOMPARE(window()->minimumSize(), window()->maximumSize());
    QCOMPARE(window()->font().family(), QString("ＭＳ Ｐゴシック"));
    QCOMPARE(window()->font().pixelSize(), 12);
    QCOMPARE(QFontInfo(window()->font()).family(), QString("IPAPGothic"));
    QVERIFY(!window()->windowIcon().isNull());
    QCOMPARE(window()->windowIcon().availableSizes().value(0), QSize(32, 32));
  }

  void controlDesign_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("qtClass");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QString>("text");
    QTest::newRow("Panel1") << "Panel1"
                            << "QLabel" << QRect(4, 160, 277, 21) << kIdleCaption;
    QTest::newRow("Edit1") << "Edit1"
                           << "QLineEdit" << QRect(48, 8, 169, 20) << "";
    QTest::newRow("Button1") << "Button1"
                             << "QPushButton" << QRect(224, 8, 55, 21) << "選択...";
    QTest::newRow("RadioGroup1") << "RadioGroup1"
                                 << "QGroupBox" << QRect(8, 36, 137, 81) << "データの種類";
    QTest::newRow("RadioButton1") << "RadioButton1"
                                  << "QRadioButton" << QRect(24, 52, 113, 17) << "誕生日データ";
    QTest::newRow("RadioButton2") << "RadioButton2"
                                  << "QRadioButton" << QRect(24, 72, 113, 17) << "記念日データ";
    QTest::newRow("RadioButton3") << "RadioButton3"
                                  << "QRadioButton" << QRect(24, 92, 113, 17) << "その他のデータ";
    QTest::newRow("Button2") << "Button2"
                             << "QPushButton" << QRect(4, 128, 185, 25) << "変換実行";
    QTest::newRow("Button3") << "Button3"
                             << "QPushButton" << QRect(196, 128, 85, 25) << "終了";
    QTest::newRow("Edit2") << "Edit2"
                           << "QLineEdit" << QRect(152, 52, 125, 20) << "Korvel_DefultDat";
    QTest::newRow("Edit3") << "Edit3"
                           << "QLineEdit" << QRect(152, 100, 121, 20) << "korvel_default.pdb";
    QTest::newRow("Label1") << "Label1"
                            << "QLabel" << QRect(8, 12, 36, 12) << "変換元";
    QTest::newRow("Label2") << "Label2"
                            << "QLabel" << QRect(152, 36, 76, 12) << "PalmでのDB名";
    QTest::newRow("Label3") << "Label3"
                            << "QLabel" << QRect(152, 84, 115, 12) << "出力ファイル名(Win上)";
  }

  void controlDesign() {
    QFETCH(QString, name);
    QFETCH(QString, qtClass);
    QFETCH(QRect, bounds);
    QFETCH(QString, text);
    auto* widget = find<QWidget>(name.toLatin1().constData());
    QCOMPARE(QString(widget->metaObject()->className()), qtClass);
    QCOMPARE(widget->geometry(), bounds);
    QCOMPARE(widget->parentWidget(), window());
    QVERIFY(widget->toolTip().isEmpty());
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) shown = edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) shown = button->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget)) shown = box->title();
    QCOMPARE(shown, text);
    QVERIFY(!shown.contains('&'));
  }

  void startState() {
    QVERIFY(find<QRadioButton>("RadioButton1")->isChecked());
    QVERIFY(!find<QRadioButton>("RadioButton2")->isChecked());
    QVERIFY(!find<QRadioButton>("RadioButton3")->isEnabled());
    QCOMPARE(find<QLabel>("Panel1")->frameStyle(), QFrame::Panel | QFrame::Sunken);
    QCOMPARE(form->Edit2->MaxLength(), 31);
    for (auto* button : window()->findChildren<QPushButton*>()) {
      QVERIFY(!button->autoDefault());
      QVERIFY(!button->isDefault());
    }
  }

  void tabOrder() {
    const QStringList expected = {"Edit1",   "Button1", "RadioButton1", "RadioButton2",
                                  "Button2", "Button3", "Edit2",        "Edit3"};
    find<QLineEdit>("Edit1")->setFocus();
    QStringList visited;
    for (QWidget* at = find<QLineEdit>("Edit1"); visited.size() < expected.size(); at = at->nextInFocusChain()) {
      if (at->isEnabled() && (at->focusPolicy() & Qt::TabFocus) && at->isWindow() == false) {
        visited << at->objectName();
      }
    }
    QCOMPARE(visited, expected);
  }

  void radioButtonsExcludeEachOther() {
    QTest::mouseClick(find<QRadioButton>("RadioButton2"), Qt::LeftButton);
    QVERIFY(find<QRadioButton>("RadioButton2")->isChecked());
    QVERIFY(!find<QRadioButton>("RadioButton1")->isChecked());
    QTest::mouseClick(find<QRadioButton>("RadioButton3"), Qt::LeftButton);
    QVERIFY(find<QRadioButton>("RadioButton2")->isChecked());
  }

  void choosingAFileFillsInTheNames_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("dbName");
    QTest::addColumn<QString>("outputName");
    QTest::newRow("plain") << "friends.tbl"
                           << "friends"
                           << "friends.pdb";
    QTest::newRow("two extensions") << "friends.data.tbl"
                                    << "friends.data"
                                    << "friends.data.pdb";
    QTest::newRow("only an extension") << ".tbl"
                                       << ""
                                       << ".pdb";
    QTest::newRow("dotted folder") << "lists.d/friends"
                                   << "friends"
                                   << "friends.pdb";
    QTest::newRow("japanese") << "友達の誕生日.tbl"
                              << "友達の誕生日"
                              << "友達の誕生日.pdb";
  }

  void choosingAFileFillsInTheNames() {
    QFETCH(QString, file);
    QFETCH(QString, dbName);
    QFETCH(QString, outputName);
    const QString path = inDir(file);
    QDir().mkpath(QFileInfo(path).absolutePath());
    nextFileName = path;
    QTest::mouseClick(find<QPushButton>("Button1"), Qt::LeftButton);
    QCOMPARE(find<QLineEdit>("Edit1")->text(), path);
    QCOMPARE(find<QLineEdit>("Edit2")->text(), dbName);
    QCOMPARE(find<QLineEdit>("Edit3")->text(), outputName);
    // A bare output name lands beside the list.
    QCOMPARE(QDir::currentPath(), QFileInfo(path).absolutePath());
  }

  void cancellingTheDialogChangesNothing() {
    nextFileName.reset();
    QTest::mouseClick(find<QPushButton>("Button1"), Qt::LeftButton);
    QCOMPARE(find<QLineEdit>("Edit1")->text(), QString());
    QCOMPARE(find<QLineEdit>("Edit2")->text(), QString("Korvel_DefultDat"));
    QCOMPARE(find<QLineEdit>("Edit3")->text(), QString("korvel_default.pdb"));
  }

  void dialogFiltersAndStartingFile() {
    QCOMPARE(form->OpenDialog1->QtNameFilters(),
             QStringList({"ZELVIOデータファイル(*.tbl) (*.tbl)", "全てのファイル(*.*) (*)"}));
    nextFileName = inDir("a.tbl");
    QTest::mouseClick(find<QPushButton>("Button1"), Qt::LeftButton);
    QString offered;
    vcl::TOpenDialog::ExecuteHook = [&](const vcl::TOpenDialog& dialog) {
      offered = dialog.FileName();
      return std::optional<String>();
    };
    QTest::mouseClick(find<QPushButton>("Button1"), Qt::LeftButton);
    QCOMPARE(offered, inDir("a.tbl"));
  }

  void typingIntoTheDatabaseNameStopsAt31Bytes() {
    auto* edit2 = find<QLineEdit>("Edit2");
    edit2->clear();
    edit2->setFocus();
    Type(edit2, "誕生日リストABCDEFGHIJKLMNO");  // 12 + 15 = 27 bytes
    Type(edit2, "PQ記");                         // PQ fit (29), 記 would make 31: fits too
    Type(edit2, "RS");                           // 31 bytes already: refused
    QCOMPARE(edit2->text(), QString("誕生日リストABCDEFGHIJKLMNOPQ記"));
    QCOMPARE(vcl::Cp932ByteLength(edit2->text()), 31);
    edit2->backspace();
    Type(edit2, "R記");  // R makes 30; 記 would make 32
    QCOMPARE(edit2->text(), QString("誕生日リストABCDEFGHIJKLMNOPQR"));
    // Text the program sets is not limited.
    form->Edit2->SetText(QString(40, 'x'));
    QCOMPARE(edit2->text().size(), 40);
  }

  void convertWithAnEmptyFieldDoesNothing_data() {
    QTest::addColumn<QString>("emptyField");
    QTest::newRow("source") << "Edit1";
    QTest::newRow("database name") << "Edit2";
    QTest::newRow("output") << "Edit3";
  }

  void convertWithAnEmptyFieldDoesNothing() {
    QFETCH(QString, emptyField);
    fillForConversion();
    find<QLineEdit>(emptyField.toLatin1().constData())->clear();
    PaintedTexts painted(find<QLabel>("Panel1"));
    QTest::mouseClick(find<QPushButton>("Button2"), Qt::LeftButton);
    QVERIFY(!QFile::exists(inDir("out.pdb")));
    QVERIFY(!errorBox);
    QVERIFY(!painted.texts.contains("Now Processing..."));
  }

  void spacesAreNotAnEmptyField() {
    fillForConversion();
    find<QLineEdit>("Edit2")->setText("   ");
    QTest::mouseClick(find<QPushButton>("Button2"), Qt::LeftButton);
    QVERIFY(!errorBox);
    QCOMPARE(QByteArray::fromStdString(ReadBytes(inDir("out.pdb")).substr(0, 4)), QByteArray("   \0", 4));
  }

  void conversionGivesTheSameBytesAsTheCore_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("expected");
    QTest::newRow("birthday") << "RadioButton1"
                              << "friends.birthday.pdb";
    QTest::newRow("anniversary") << "RadioButton2"
                                 << "friends.anniversary.pdb";
  }

  void conversionGivesTheSameBytesAsTheCore() {
    QFETCH(QString, radio);
    QFETCH(QString, expected);
    fillForConversion();
    QTest::mouseClick(find<QRadioButton>(radio.toLatin1().constData()), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("Button2"), Qt::LeftButton);
    QVERIFY(!errorBox);
    QVERIFY(ReadBytes(inDir("out.pdb")) == ReadBytes(FixturePath(expected.toLatin1().constData())));
  }

  void japaneseNamesBecomeCodePage932() {
    fillForConversion();
    find<QLineEdit>("Edit2")->setText("友達");
    QTest::mouseClick(find<QPushButton>("Button2"), Qt::LeftButton);
    QCOMPARE(QByteArray::fromStdString(ReadBytes(inDir("out.pdb")).substr(0, 5)), QByteArray("\x97\x46\x92\x42\0", 5));
  }

  void bareOutputNameLandsBesideTheChosenList() {
    QFile::copy(FixturePath("friends.tbl"), inDir("friends.tbl"));
    nextFileName = inDir("friends.tbl");
    QTest::mouseClick(find<QPushButton>("Button1"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("Button2"), Qt::LeftButton);
    QVERIFY(!errorBox);
    QVERIFY(ReadBytes(inDir("friends.pdb")) == ReadBytes(FixturePath("friends.birthday.pdb")));
  }

  void statusLineShowsProcessingDuringTheRun() {
    fillForConversion();
    PaintedTexts painted(find<QLabel>("Panel1"));
    QTest::mouseClick(find<QPushButton>("Button2"), Qt::LeftButton);
    QCOMPARE(painted.texts, QStringList({"Now Processing...", kIdleCaption}));
    QCOMPARE(find<QLabel>("Panel1")->text(), QString(kIdleCaption));
  }

  void failuresReachTheErrorBoxAndTheWindowStaysUsable_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing source") << "missing.tbl"
                                    << "friends"
                                    << "out.pdb"
                                    << "cannot open the source list \"$DIR/missing.tbl\": No such file or directory";
    QTest::newRow("output is the source") << "friends.tbl"
                                          << "friends"
                                          << "friends.tbl"
                                          << "the output file \"$DIR/friends.tbl\" is the source list itself; "
                                             "choose another output file";
    QTest::newRow("name outside code page 932")
        << "friends.tbl"
        << "🎂"
        << "out.pdb"
        << "the database name \"🎂\" has a character that code page 932 cannot hold: \"🎂\"";
  }

  void failuresReachTheErrorBoxAndTheWindowStaysUsable() {
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(QString, output);
    QFETCH(QString, message);
    fillForConversion();
    find<QLineEdit>("Edit1")->setText(inDir(source));
    find<QLineEdit>("Edit2")->setText(name);
    find<QLineEdit>("Edit3")->setText(inDir(output));
    PaintedTexts painted(find<QLabel>("Panel1"));
    QTest::mouseClick(find<QPushButton>("Button2"), Qt::LeftButton);
    QVERIFY(errorBox);
    QCOMPARE(errorBox->caption, QString("Korvel Data Converter"));
    QCOMPARE(errorBox->message, QString(message).replace("$DIR", dir->path()));
    QCOMPARE(find<QLabel>("Panel1")->text(), QString(kIdleCaption));
    QVERIFY(!QFile::exists(inDir("out.pdb")));
    QCOMPARE(ReadBytes(inDir("friends.tbl")), ReadBytes(FixturePath("friends.tbl")));

    errorBox.reset();
    fillForConversion();
    QTest::mouseClick(find<QPushButton>("Button2"), Qt::LeftButton);
    QVERIFY(!errorBox);
    QVERIFY(window()->isVisible());
    QVERIFY(QFile::exists(inDir("out.pdb")));
  }

  void enterAndEscapePressNothing_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::newRow("enter on Edit1") << "Edit1" << int(Qt::Key_Return);
    QTest::newRow("keypad enter on Edit3") << "Edit3" << int(Qt::Key_Enter);
    QTest::newRow("enter on Button2") << "Button2" << int(Qt::Key_Return);
    QTest::newRow("escape on Edit2") << "Edit2" << int(Qt::Key_Escape);
    QTest::newRow("escape on Button3") << "Button3" << int(Qt::Key_Escape);
  }

  void enterAndEscapePressNothing() {
    QFETCH(QString, focused);
    QFETCH(int, key);
    fillForConversion();
    auto* target = find<QWidget>(focused.toLatin1().constData());
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(!QFile::exists(inDir("out.pdb")));
    QVERIFY(window()->isVisible());
  }

  void exitButtonClosesTheWindow() {
    QTest::mouseClick(find<QPushButton>("Button3"), Qt::LeftButton);
    QVERIFY(!window()->isVisible());
  }
};

int main(int argc, char* argv[]) {
  vcl::TApplication application(argc, argv);
  application.SetTitle("Korvel Data Converter");
  TForm1Test test;
  return QTest::qExec(&test, argc, argv);
}

#include "tform1_test.moc"
