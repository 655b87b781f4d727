// The open dialog, our own on Qt's widgets: Qt leaves out every file name that
// is not UTF-8, and a list unpacked from a Windows archive keeps the code page
// 932 bytes of its name. Here names are read as bytes, shown as a person reads
// them, and the one chosen comes back byte for byte.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "convert/cp932.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"
#include "vcl/qt/QtNative.h"

namespace vcl::qt {
namespace {

namespace fs = std::filesystem;

constexpr int kNameBytesRole = Qt::UserRole + 1;
constexpr int kIsFolderRole = Qt::UserRole + 2;

// Qt's own words for its file dialog, in the language of its loaded translation.
QString FileDialogText(const char* text) { return QCoreApplication::translate("QFileDialog", text); }

QString Shown(const std::string& nameBytes) { return QString::fromStdString(korvel::cp932::ShownFileName(nameBytes)); }

QString ShownFolder(const fs::path& folder) {
  QString shown = folder.has_root_directory() ? "/" : "";
  for (const fs::path& part : folder.relative_path()) {
    if (part.empty()) continue;
    if (!shown.isEmpty() && !shown.endsWith('/')) shown += '/';
    shown += Shown(part.native());
  }
  return shown;
}

// A folder as the dialog goes into it: absolute, without "." and "..", and
// without a trailing "/".
fs::path FolderForm(const fs::path& folder) {
  std::error_code ignored;
  fs::path normal = fs::absolute(folder, ignored).lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

struct Entry {
  std::string name;  // the bytes, as the folder holds them
  QString shown;
  bool folder;
};

// What a user is shown of `folder`: everything but the hidden entries, folders
// first. Nullopt when the folder cannot be read.
std::optional<std::vector<Entry>> ReadFolder(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::vector<Entry> listed;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return std::nullopt;
    const std::string name = entries->path().filename().native();
    if (name.starts_with('.')) continue;
    std::error_code notThere;  // a link to nothing is listed as a file
    listed.push_back({name, Shown(name), entries->is_directory(notThere)});
  }
  if (error) return std::nullopt;
  std::sort(listed.begin(), listed.end(), [](const Entry& a, const Entry& b) {
    if (a.folder != b.folder) return a.folder;
    return a.shown.compare(b.shown, Qt::CaseInsensitive) < 0;
  });
  return listed;
}

// One filter's patterns; "*.*" means every file, as on Windows.
std::vector<QRegularExpression> Patterns(const String& patterns) {
  std::vector<QRegularExpression> each;
  for (QString pattern : ToQt(patterns).split(';', Qt::SkipEmptyParts)) {
    pattern = pattern.trimmed();
    if (pattern == "*.*") pattern = "*";
    each.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                      QRegularExpression::CaseInsensitiveOption);
  }
  return each;
}

class OpenDialog : public QDialog {
 public:
  OpenDialog(const String& filter, const String& fileName, QWidget* parent);
  const fs::path& Chosen() const { return chosen_; }

 private:
  void Lay();
  void StartAt(const String& fileName);
  bool Enter(const fs::path& folder);
  void List(const std::vector<Entry>& entries);
  void Relist();
  bool Shows(const Entry& entry) const;
  void OpenNamed();
  std::optional<Entry> ListedEntry(const QString& shown) const;

  std::vector<std::vector<QRegularExpression>> filters_;
  fs::path folder_;
  fs::path chosen_;
  QStandardItemModel model_;
  QLineEdit* folderEdit_;
  QListView* files_;
  QLineEdit* nameEdit_;
  QComboBox* types_;
};

OpenDialog::OpenDialog(const String& filter, const String& fileName, QWidget* parent)
    : QDialog(parent),
      folderEdit_(new QLineEdit(this)),
      files_(new QListView(this)),
      nameEdit_(new QLineEdit(this)),
      types_(new QComboBox(this)) {
  for (const auto& [description, patterns] : FilterPairs(filter)) {
    types_->addItem(ToQt(description));
    filters_.push_back(Patterns(patterns));
  }
  Lay();
  StartAt(fileName);
}

void OpenDialog::Lay() {
  setObjectName("openDialog");
  setWindowTitle(FileDialogText("Open"));
  setSizeGripEnabled(true);
  resize(560, 380);

  folderEdit_->setObjectName("folder");
  folderEdit_->setReadOnly(true);
  auto* up = new QToolButton(this);
  up->setObjectName("up");
  up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
  up->setToolTip(FileDialogText("Parent Directory"));
  connect(up, &QToolButton::clicked, this, [this] { Enter(folder_.parent_path()); });

  files_->setObjectName("files");
  files_->setModel(&model_);
  files_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  files_->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(files_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (current.isValid()) nameEdit_->setText(current.data().toString());
  });
  connect(files_, &QListView::doubleClicked, this, [this] { OpenNamed(); });

  nameEdit_->setObjectName("fileName");
  types_->setObjectName("fileType");
  connect(types_, &QComboBox::currentIndexChanged, this, [this] { Relist(); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Open)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OpenNamed(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* grid = new QGridLayout(this);
  auto* lookIn = new QLabel(FileDialogText("Look in:"), this);
  auto* name = new QLabel(FileDialogText("File &name:"), this);
  name->setBuddy(nameEdit_);
  auto* type = new QLabel(FileDialogText("Files of type:"), this);
  type->setBuddy(types_);
  grid->addWidget(lookIn, 0, 0);
  grid->addWidget(folderEdit_, 0, 1);
  grid->addWidget(up, 0, 2);
  grid->addWidget(files_, 1, 0, 1, 3);
  grid->addWidget(name, 2, 0);
  grid->addWidget(nameEdit_, 2, 1, 1, 2);
  grid->addWidget(type, 3, 0);
  grid->addWidget(types_, 3, 1, 1, 2);
  grid->addWidget(buttons, 4, 0, 1, 3);
  nameEdit_->setFocus();
}

// At the file chosen the time before, or else in the current folder.
void OpenDialog::StartAt(const String& fileName) {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  if (!fileName.IsEmpty()) {
    const fs::path previous = FolderForm(ToPath(fileName));
    if (Enter(previous.parent_path())) {
      nameEdit_->setText(Shown(previous.filename().native()));
      const QModelIndexList match =
          model_.match(model_.index(0, 0), kNameBytesRole, QByteArray::fromStdString(previous.filename().native()), 1,
                       Qt::MatchExactly);
      if (!match.isEmpty()) files_->setCurrentIndex(match.first());
      return;
    }
  }
  if (!error && Enter(current)) return;
  Enter("/");
}

bool OpenDialog::Enter(const fs::path& folder) {
  const fs::path target = FolderForm(folder);
  const std::optional<std::vector<Entry>> entries = ReadFolder(target);
  if (!entries) {
    QApplication::beep();
    return false;
  }
  folder_ = target;
  folderEdit_->setText(ShownFolder(folder_));
  nameEdit_->clear();
  List(*entries);
  return true;
}

bool OpenDialog::Shows(const Entry& entry) const {
  if (entry.folder || types_->currentIndex() < 0) return true;
  const auto& patterns = filters_[static_cast<std::size_t>(types_->currentIndex())];
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const QRegularExpression& pattern) { return pattern.match(entry.shown).hasMatch(); });
}

void OpenDialog::List(const std::vector<Entry>& entries) {
  model_.clear();
  const QFileIconProvider icons;
  for (const Entry& entry : entries) {
    if (!Shows(entry)) continue;
    auto* item = new QStandardItem(
        icons.icon(entry.folder ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File), entry.shown);
    item->setData(QByteArray::fromStdString(entry.name), kNameBytesRole);
    item->setData(entry.folder, kIsFolderRole);
    model_.appendRow(item);
  }
}

void OpenDialog::Relist() {
  if (const auto entries = ReadFolder(folder_)) List(*entries);
}

// The listed entry shown as `shown`: the current one first, since a UTF-8
// name and a code page 932 one can read alike.
std::optional<Entry> OpenDialog::ListedEntry(const QString& shown) const {
  const auto entryAt = [](const QModelIndex& index) {
    return Entry{index.data(kNameBytesRole).toByteArray().toStdString(), index.data().toString(),
                 index.data(kIsFolderRole).toBool()};
  };
  const QModelIndex current = files_->currentIndex();
  if (current.isValid() && current.data().toString() == shown) return entryAt(current);
  for (int row = 0; row < model_.rowCount(); ++row) {
    const QModelIndex index = model_.index(row, 0);
    if (index.data().toString() == shown) return entryAt(index);
  }
  return std::nullopt;
}

// A listed name opens that entry; a typed one is a path in this folder or
// from the root. A folder is gone into (a listed one that has gone is not
// taken for a file); any other name is the choice, whether or not it exists yet.
void OpenDialog::OpenNamed() {
  const QString typed = nameEdit_->text();
  if (typed.isEmpty()) return;
  const std::optional<Entry> listed = ListedEntry(typed);
  const fs::path target = (folder_ / (listed ? fs::path(listed->name) : ToPath(FromQt(typed)))).lexically_normal();
  std::error_code notThere;
  if ((listed && listed->folder) || fs::is_directory(target, notThere)) {
    Enter(target);
    return;
  }
  chosen_ = target;
  accept();
}

}  // namespace
}  // namespace vcl::qt

namespace vcl::native {

std::optional<String> RunOpenDialog(const String& filter, const String& fileName, Form* owner) {
  qt::OpenDialog dialog(filter, fileName, owner ? &static_cast<qt::QtForm*>(owner)->Window() : nullptr);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return FromPath(dialog.Chosen());
}

}  // namespace vcl::native
