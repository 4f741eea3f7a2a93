/*
 * Runs a modal dialog that walks folders until one file is picked. ShowFolder sets folder_ and
 * Refill lists it; Activate and btnOKClick then either enter another folder through ShowFolder or
 * set chosen_ and accept. Paths are held in two forms: folder_ and the rows' data keep the
 * system's name, while the widgets and chosen_ hold the text from ShownName, which AttachmentFile
 * turns back before the disk is asked.
 */
#include "file_chooser.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "program.h"

namespace postrel {

namespace fs = std::filesystem;

namespace {

// Where the last chooser was left: the next one starts there.
std::string& LastFolder() {
  // Shared by every chooser of the process and empty until the first ShowFolder.
  static std::string folder;
  return folder;
}

// The row's text may be converted or end in "/", so the name on disk travels beside it.
constexpr int kSystemName = Qt::UserRole;
constexpr int kIsFolder = Qt::UserRole + 1;

}  // namespace

FileChooser::FileChooser(Questions* questions, QWidget* parent) : QDialog(parent), questions_(questions) {
  setObjectName(QStringLiteral("FileChooser"));
  setWindowTitle(QStringLiteral("選擇檔案"));
  auto* layout = new QVBoxLayout(this);
  edFolder = new QLineEdit(this);
  lbFiles = new QListWidget(this);
  cbFilter = new QComboBox(this);
  cbFilter->addItems({QStringLiteral("文件檔(*.txt)"), QStringLiteral("所有檔(*.*)")});
  edName = new QLineEdit(this);
  layout->addWidget(edFolder);
  layout->addWidget(lbFiles);
  auto* name_row = new QHBoxLayout;
  name_row->addWidget(new QLabel(QStringLiteral("檔名"), this));
  name_row->addWidget(edName);
  name_row->addWidget(cbFilter);
  layout->addLayout(name_row);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("確定"), this);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  ok->setDefault(true);
  cancel->setAutoDefault(false);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &FileChooser::btnOKClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lbFiles, &QListWidget::itemDoubleClicked, this, &FileChooser::Activate);
  connect(lbFiles, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item && !item->data(kIsFolder).toBool()) edName->setText(item->text());
  });
  // Connected after addItems, whose first entry changes the index and would call Refill while
  // folder_ is still empty.
  connect(cbFilter, &QComboBox::currentIndexChanged, this, [this] { Refill(); });
  std::string start = LastFolder();
  std::error_code ec;
  // The remembered folder may have been removed since.
  if (start.empty() || !fs::is_directory(start, ec)) start = fs::current_path(ec).string();
  ShowFolder(start);
  edName->setFocus();
}

QString FileChooser::Choose(Questions* questions, QWidget* parent) {
  FileChooser chooser(questions, parent);
  return chooser.exec() == QDialog::Accepted ? chooser.Chosen() : QString();
}

void FileChooser::ShowFolder(const std::string& system_folder) {
  std::error_code ec;
  // Resolves ".." and links: from "/home/a", the ".." row gives "/home/a/..", which becomes
  // "/home". On failure the name is kept as given.
  const fs::path folder = fs::weakly_canonical(system_folder, ec);
  folder_ = ec ? system_folder : folder.string();
  LastFolder() = folder_;
  edFolder->setText(ShownName(folder_));
  Refill();
}

void FileChooser::Refill() {
  lbFiles->clear();
  const bool text_only = cbFilter->currentIndex() == 0;
  struct Entry {
    QString shown;
    std::string name;
    bool folder;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  // A folder that cannot be opened yields no entries, which leaves the ".." row as the way out.
  for (const auto& e : fs::directory_iterator(folder_, ec)) {
    const std::string name = e.path().filename().string();
    // Names with a leading dot are not listed, but can still be typed.
    if (name.empty() || name[0] == '.') continue;
    std::error_code type_ec;
    // An entry whose type cannot be read counts as a file.
    const bool folder = e.is_directory(type_ec);
    const QString shown = ShownName(name);
    if (!folder && text_only && !shown.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) continue;
    entries.push_back({shown, name, folder});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.folder != b.folder ? a.folder : a.shown.compare(b.shown, Qt::CaseInsensitive) < 0;
  });
  // Put in after the sort, so it stays above the other folders; the root has no parent to offer.
  if (folder_ != "/") entries.insert(entries.begin(), {QStringLiteral(".."), "..", true});
  for (const auto& e : entries) {
    auto* item = new QListWidgetItem(e.folder ? e.shown + QStringLiteral("/") : e.shown, lbFiles);
    item->setData(kSystemName, QByteArray::fromStdString(e.name));
    item->setData(kIsFolder, e.folder);
  }
}

void FileChooser::Activate(QListWidgetItem* item) {
  if (!item) return;
  const std::string name = item->data(kSystemName).toByteArray().toStdString();
  const std::string path = (fs::path(folder_) / name).string();
  if (item->data(kIsFolder).toBool()) {
    ShowFolder(path);
    edName->clear();
    return;
  }
  chosen_ = ShownName(path);
  accept();
}

void FileChooser::btnOKClick() {
  // With the focus in the folder box, 確定 only changes folder and never accepts.
  if (edFolder->hasFocus()) {
    const std::string folder = AttachmentFile(edFolder->text());
    std::error_code ec;
    if (fs::is_directory(folder, ec))
      ShowFolder(folder);
    else
      questions_->Ask(QStringLiteral("找不到資料夾 ") + edFolder->text(), windowTitle());
    return;
  }
  const QString typed = edName->text();
  // edName may still hold an earlier file while a folder row is current, so the focused list wins.
  // With no name and no row, Activate gets null and does nothing.
  if (typed.isEmpty() || (lbFiles->hasFocus() && lbFiles->currentItem())) {
    Activate(lbFiles->currentItem());
    return;
  }
  // In "/home/a", "b.txt" becomes "/home/a/b.txt"; a leading "/" marks a whole path.
  const QString path = typed.startsWith('/') ? typed : ShownName(folder_) + QStringLiteral("/") + typed;
  const std::string file = AttachmentFile(path);
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    ShowFolder(file);
    edName->clear();
  } else if (fs::is_regular_file(file, ec)) {
    chosen_ = ShownName(file);
    accept();
  } else {
    // The dialog stays open for another try.
    questions_->Ask(QStringLiteral("找不到檔案 ") + path, windowTitle(), Buttons::Ok, Icon::Warning);
  }
}

}  // namespace postrel
