/*
 * Holds the modal dialogs that edit contacts, recipients, host names, attachments and news groups,
 * and that ask how to post. The list editors copy a combo box into a list of their own, run
 * exec(), and write back to the box only in the handler of the confirming button, so rejecting the
 * dialog leaves the box as it was. Lasting changes go to the settings in Program and to its
 * settings file. Q and B5 convert between the widgets' QString and the strings kept in the
 * settings.
 */
#include "dialogs.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>

#include "file_chooser.h"
#include "platform/profile.h"

namespace postrel {

namespace {
// Buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit would then
// press one of them. Turning this off leaves Enter without effect unless a dialog names a default
// button itself.
QPushButton* Button(const QString& caption, QWidget* parent, QLayout* layout) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(caption);
  b->setAutoDefault(false);
  layout->addWidget(b);
  return b;
}

bool IsDeleteKey(QEvent* event) {
  // The type is tested first because the cast is valid only for key events; && keeps it from
  // running on others.
  return event->type() == QEvent::KeyPress &&
         static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete;
}
}  // namespace

// --- add contact ---------------------------------------------------------

TfmNewUser::TfmNewUser(Program& program, QWidget* parent) : QDialog(parent), program_(program) {
  setObjectName(QStringLiteral("TfmNewUser"));
  setWindowTitle(QStringLiteral("異動通訊錄"));
  auto* form = new QFormLayout(this);
  edName = new QLineEdit(this);
  edAddress = new QLineEdit(this);
  form->addRow(QStringLiteral("連絡人名稱"), edName);
  form->addRow(QStringLiteral("電子郵件信箱"), edAddress);
  auto* row = new QHBoxLayout;
  connect(Button(QStringLiteral("確定"), this, row), &QPushButton::clicked, this,
          &TfmNewUser::btnOKClick);
  connect(Button(QStringLiteral("取消"), this, row), &QPushButton::clicked, this, &QDialog::reject);
  form->addRow(row);
}

void TfmNewUser::btnOKClick() {
  // Only the presence of '@' is tested; "a@" passes. On a refusal the dialog stays open with its
  // text, so the entry can be corrected.
  if (!edAddress->text().contains('@')) {
    program_.questions->Ask(QStringLiteral("電子郵件地址有錯"), windowTitle());
    return;
  }
  // A name the settings file cannot keep as a key would be lost or read
  // back as another: the dialog stays open and says so.
  if (!platform::profile_key_writable(B5(edName->text()))) {
    program_.questions->Ask(
        QStringLiteral("連絡人名稱不能是空白，不能含有 \"=\"，也不能以 \"[\" 或 \";\" 開頭"),
        windowTitle());
    return;
  }
  // The file is written before anything in memory changes, so a failed write leaves the contacts
  // in use as they were.
  if (!WriteSetting("addressBook", B5(edName->text()), B5(edAddress->text()), program_.settings_ini)) {
    program_.questions->Ask(QStringLiteral("無法寫入 postrel.ini，連絡人沒有儲存"), windowTitle());
    return;
  }
  // The contacts are reloaded before the signal goes out, so whoever handles ContactsChanged works
  // with the settings after the reload.
  ReloadContacts(program_.settings, program_.settings_ini);
  emit ContactsChanged();
  accept();
}

// --- recipient list editor -------------------------------------------------

TfmUserList::TfmUserList(Program& program, QWidget* parent) : QDialog(parent), program_(program) {
  setObjectName(QStringLiteral("TfmUserList"));
  auto* layout = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  lbBook = new QListWidget(this);
  lbList = new QListWidget(this);
  lists->addWidget(lbBook);
  auto* arrow = Button(QStringLiteral("→"), this, lists);
  lists->addWidget(lbList);
  layout->addWidget(new QLabel(QStringLiteral("通訊錄 / 收件者名單"), this));
  layout->addLayout(lists);
  auto* row = new QHBoxLayout;
  auto* add = Button(QStringLiteral("新連絡人"), this, row);
  auto* ok = Button(QStringLiteral("確定"), this, row);
  auto* cancel = Button(QStringLiteral("取消"), this, row);
  layout->addLayout(row);
  connect(arrow, &QPushButton::clicked, this, &TfmUserList::btnAddClick);
  connect(lbBook, &QListWidget::itemDoubleClicked, this, &TfmUserList::btnAddClick);
  connect(ok, &QPushButton::clicked, this, &TfmUserList::btnOKClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The contact dialog is a shared one, so what was typed last time is cleared first. It is looked
  // up at the click, so it need not exist yet when this dialog is constructed.
  connect(add, &QPushButton::clicked, this, [this] {
    program_.new_user->edName->clear();
    program_.new_user->edAddress->clear();
    program_.new_user->exec();
  });
  lbBook->installEventFilter(this);
  lbList->installEventFilter(this);
}

// Entries have the form "name<address>", and DeleteContact depends on it to get the name back.
// contact_names holds the names only, so each address is read from the settings file; a missing
// one shows as "name<>".
void TfmUserList::FillAddressBook() {
  lbBook->clear();
  for (const auto& name : program_.settings.contact_names)
    lbBook->addItem(
        Q(name) + "<" +
        Q(platform::get_profile_string("addressBook", name, "", program_.settings_ini)) + ">");
}

// The box is remembered for btnOKClick. The address book is filled anew at each opening, so
// contacts changed in the meantime appear.
void TfmUserList::Edit(QComboBox* box, const QString& title) {
  target = box;
  setWindowTitle(title);
  lbList->clear();
  for (int i = 0; i < box->count(); ++i) lbList->addItem(box->itemText(i));
  FillAddressBook();
  exec();
}

void TfmUserList::btnAddClick() {
  auto* item = lbBook->currentItem();
  if (!item) return;
  // The whole "name<address>" text is compared, so the same name with another address counts as a
  // different recipient.
  if (lbList->findItems(item->text(), Qt::MatchExactly).isEmpty()) lbList->addItem(item->text());
}

void TfmUserList::btnOKClick() {
  // The box is replaced, not added to, so entries deleted in the list vanish from it too. Its edit
  // text becomes the first recipient, or empty when none is left.
  if (target) {
    target->clear();
    for (int i = 0; i < lbList->count(); ++i) target->addItem(lbList->item(i)->text());
    target->setEditText(target->count() ? target->itemText(0) : QString());
  }
  accept();
}

void TfmUserList::DeleteContact() {
  auto* item = lbBook->currentItem();
  if (!item) return;
  const QString name = item->text().left(item->text().indexOf('<'));
  if (program_.questions->Ask(QStringLiteral("確定刪掉連絡人 ") + name + QStringLiteral(" ?"),
                              QStringLiteral("Tarvex98"), Buttons::OkCancel) != Answer::Ok)
    return;
  // Takes effect at once in the settings file; pressing cancel in the dialog afterwards does not
  // bring the contact back.
  platform::delete_profile_key("addressBook", B5(name), program_.settings_ini);
  ReloadContacts(program_.settings, program_.settings_ini);
  // takeItem removes the entry from the list and hands it to the caller, so it has to be deleted
  // here.
  delete lbBook->takeItem(lbBook->row(item));
}

bool TfmUserList::eventFilter(QObject* watched, QEvent* event) {
  if (IsDeleteKey(event)) {
    // The filter is installed on two lists only, so whatever is not lbList is the address book.
    // With no current row takeItem(-1) returns null, and deleting null does nothing.
    if (watched == lbList)
      delete lbList->takeItem(lbList->currentRow());
    else
      DeleteContact();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// --- host ------------------------------------------------------------------

TfmSetHost::TfmSetHost(Program& program, QWidget* parent) : QDialog(parent), program_(program) {
  setObjectName(QStringLiteral("TfmSetHost"));
  auto* layout = new QVBoxLayout(this);
  lblPrompt = new QLabel(this);
  edHost = new QLineEdit(this);
  layout->addWidget(lblPrompt);
  layout->addWidget(edHost);
  auto* row = new QHBoxLayout;
  auto* ok = Button(QStringLiteral("確定"), this, row);
  // Enter in the host field presses 確定, as in every one-field dialog.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &TfmSetHost::btnOKClick);
  connect(Button(QStringLiteral("關閉"), this, row), &QPushButton::clicked, this, &QDialog::reject);
  layout->addLayout(row);
}

// The wording of kind decides which host is edited: one containing "郵件" means the mail host,
// anything else the news host. Without put_current the field keeps the text it had from the last
// use.
void TfmSetHost::ShowHostDialog(const QString& kind, bool put_current) {
  const bool smtp = kind.contains(QStringLiteral("郵件"));
  const QString example =
      smtp ? QStringLiteral("(例:mail.example.com)") : QStringLiteral("(例:news.example.com)");
  lblPrompt->setText(QStringLiteral("請輸入") + kind + QStringLiteral("主機名稱") + example);
  setWindowTitle(QStringLiteral("設定") + kind + QStringLiteral("主機"));
  if (put_current)
    edHost->setText(Q(smtp ? program_.settings.smtp_host : program_.settings.news_host));
  edHost->setFocus();
  exec();
}

void TfmSetHost::btnOKClick() {
  const std::string host = B5(edHost->text());
  // The prompt set by ShowHostDialog is the only record of which host is being edited. Changing
  // its wording so that "郵件" is lost would store a mail host as the news host.
  if (lblPrompt->text().contains(QStringLiteral("郵件"))) {
    program_.settings.smtp_host = host;
    WriteSetting("setup", "hostname", host, program_.settings_ini);
  } else {
    program_.settings.news_host = host;
    WriteSetting("setup", "newsHostname", host, program_.settings_ini);
  }
  accept();
}

// --- attachment list --------------------------------------------------------

TfmAttachList::TfmAttachList(Program& program, QWidget* parent)
    : QDialog(parent), program_(program) {
  setObjectName(QStringLiteral("TfmAttachList"));
  setWindowTitle(QStringLiteral("附加檔整理盒"));
  auto* layout = new QVBoxLayout(this);
  lbAttach = new QListWidget(this);
  layout->addWidget(lbAttach);
  auto* row = new QHBoxLayout;
  connect(Button(QStringLiteral("→"), this, row), &QPushButton::clicked, this,
          &TfmAttachList::btnBrowseClick);
  connect(Button(QStringLiteral("關閉"), this, row), &QPushButton::clicked, this,
          &TfmAttachList::btnCloseClick);
  layout->addLayout(row);
  setAcceptDrops(true);
  lbAttach->installEventFilter(this);
}

void TfmAttachList::Edit(QComboBox* box) {
  // Kept for btnCloseClick, which writes the list back. Changes made before that touch only
  // lbAttach.
  target_ = box;
  lbAttach->clear();
  for (int i = 0; i < box->count(); ++i) lbAttach->addItem(box->itemText(i));
  exec();
}

bool TfmAttachList::AddPath(const QString& path) {
  // An empty answer from AttachmentRefusal means the file may be attached; otherwise the text is
  // the reason shown to the user.
  if (const QString why = AttachmentRefusal(path); !why.isEmpty()) {
    program_.questions->Ask(why + QStringLiteral(": ") + path, windowTitle());
    return false;
  }
  // A path already listed is not added again, yet the result is still true, since false stands for
  // a refused file.
  if (lbAttach->findItems(path, Qt::MatchExactly).isEmpty()) lbAttach->addItem(path);
  return true;
}

void TfmAttachList::btnBrowseClick() {
  const QString path = FileChooser::Choose(program_.questions, this);
  // An empty path means nothing was chosen, and the list stays as it is.
  if (path.isEmpty()) return;
  AddPath(path);
  setWindowTitle(QString::number(path.size()));
}

void TfmAttachList::btnCloseClick() {
  // The closing button is what applies the changes here. Leaving with Escape rejects the dialog
  // and keeps the old contents of the box.
  if (target_) {
    target_->clear();
    for (int i = 0; i < lbAttach->count(); ++i) target_->addItem(lbAttach->item(i)->text());
    target_->setEditText(target_->count() ? target_->itemText(0) : QString());
  }
  accept();
}

void TfmAttachList::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers a drop only if the drag was accepted on entering. Whether the URLs are local files
  // is not checked until dropEvent.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfmAttachList::dropEvent(QDropEvent* event) {
  // Each file takes the same path as a browsed one, so a refused file brings its own message and
  // the rest are still added. URLs that are not local files are skipped silently.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) AddPath(url.toLocalFile());
}

bool TfmAttachList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbAttach && IsDeleteKey(event)) {
    delete lbAttach->takeItem(lbAttach->currentRow());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// --- news groups ------------------------------------------------------------

TfmNewsList2::TfmNewsList2(Program& program, QWidget* parent) : QDialog(parent), program_(program) {
  setObjectName(QStringLiteral("TfmNewsList2"));
  setWindowTitle(QStringLiteral("修改新聞組群名單"));
  auto* layout = new QVBoxLayout(this);
  clbGroups = new QListWidget(this);
  layout->addWidget(clbGroups);
  edGroup = new QLineEdit(this);
  layout->addWidget(edGroup);
  auto* row = new QHBoxLayout;
  btnAdd = Button(QStringLiteral("增加新聞群組"), this, row);
  btnAll = Button(QStringLiteral("全選"), this, row);
  auto* ok = Button(QStringLiteral("確定"), this, row);
  auto* cancel = Button(QStringLiteral("取消"), this, row);
  layout->addLayout(row);
  layout->addWidget(new QLabel(QStringLiteral("網路禮節:盡量不要同時發數個新聞群組"), this));
  // Stays disabled until something is typed, and btnAddClick disables it again, so the same text
  // is not offered twice in a row.
  btnAdd->setEnabled(false);
  // textEdited fires for typing but not for setText, so the correction below does not call this
  // handler again. Only A to Z are changed; other characters stay as typed.
  connect(edGroup, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Group names are lower case: capitals are typed as small letters.
    QString lower = text;
    for (QChar& c : lower)
      if (c >= 'A' && c <= 'Z') c = c.toLower();
    if (lower != text) edGroup->setText(lower);
    btnAdd->setEnabled(true);
  });
  connect(btnAdd, &QPushButton::clicked, this, &TfmNewsList2::btnAddClick);
  connect(btnAll, &QPushButton::clicked, this, &TfmNewsList2::btnAllClick);
  connect(ok, &QPushButton::clicked, this, &TfmNewsList2::btnOKClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmNewsList2::Edit(QComboBox* box) {
  target_ = box;
  clbGroups->clear();
  // Adds a group or finds the existing entry, so none appears twice. A found entry changes only
  // when it is to be ticked; an unticked repeat cannot clear a tick. The check state must be set
  // on new entries, since without one no check box is drawn.
  auto add = [this](const QString& group, bool ticked) {
    auto found = clbGroups->findItems(group, Qt::MatchExactly);
    QListWidgetItem* item = found.isEmpty() ? new QListWidgetItem(group, clbGroups) : found.first();
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    if (found.isEmpty() || ticked) item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  };
  // The known groups come first, unticked, and then those of the box, ticked. With a and b known
  // and b and c in the box, the list shows a unticked, b ticked and c as a new ticked entry.
  for (const auto& g : program_.settings.news_groups) add(Q(g), false);
  for (int i = 0; i < box->count(); ++i) add(box->itemText(i), true);
  edGroup->setFocus();
  exec();
}

void TfmNewsList2::btnAddClick() {
  const QString group = edGroup->text();
  if (!group.isEmpty() && clbGroups->findItems(group, Qt::MatchExactly).isEmpty()) {
    // Constructing the item with the list as its parent also inserts it. It starts unticked:
    // adding a group does not yet select it for posting.
    auto* item = new QListWidgetItem(group, clbGroups);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  btnAdd->setEnabled(false);
}

void TfmNewsList2::btnAllClick() {
  // The caption holds the state: it names what the next click does and flips afterwards. Ticking
  // groups by hand does not change it.
  const bool tick = btnAll->text() == QStringLiteral("全選");
  for (int i = 0; i < clbGroups->count(); ++i)
    clbGroups->item(i)->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
  btnAll->setText(tick ? QStringLiteral("全不選") : QStringLiteral("全選"));
}

void TfmNewsList2::btnOKClick() {
  // groups takes every entry and goes to the settings, while ticked takes the checked ones and
  // goes to the box. Unticking a group therefore does not remove it from the known groups.
  Lines groups, ticked;
  for (int i = 0; i < clbGroups->count(); ++i) {
    groups.push_back(B5(clbGroups->item(i)->text()));
    if (clbGroups->item(i)->checkState() == Qt::Checked) ticked.push_back(groups.back());
  }
  // The merge starts from the on-disk list, not the one in use, and its result goes into both
  // copies so that they agree afterwards.
  program_.settings.news_groups = program_.on_disk.news_groups =
      MergeNewsGroups(program_.on_disk.news_groups, groups, program_.settings_ini);
  if (target_) {
    target_->clear();
    for (const auto& g : ticked) target_->addItem(Q(g));
    target_->setEditText(target_->count() ? target_->itemText(0) : QString());
  }
  accept();
}

// --- posting mode -------------------------------------------------------------

TfmSendType::TfmSendType(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfmSendType"));
  setWindowTitle(QStringLiteral("新聞群組超出一個"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("貼出新聞的方式"), this);
  auto* g = new QVBoxLayout(group);
  // Both buttons have the group box as parent, which makes them exclude each other. Checking the
  // first means that one is always chosen and Mode has a defined answer from the start.
  rbMode[0] = new QRadioButton(QStringLiteral("全部一次貼出"), group);
  rbMode[1] = new QRadioButton(QStringLiteral("依序貼出(一次只貼一個群組)"), group);
  rbMode[0]->setChecked(true);
  g->addWidget(rbMode[0]);
  g->addWidget(rbMode[1]);
  layout->addWidget(group);
  auto* row = new QHBoxLayout;
  connect(Button(QStringLiteral("確定"), this, row), &QPushButton::clicked, this, &QDialog::accept);
  layout->addLayout(row);
}

// 0 posts to all groups at once, 1 to one group after another. The buttons are read directly, so
// the answer is still there after the dialog has closed.
int TfmSendType::Mode() const { return rbMode[1]->isChecked() ? 1 : 0; }

}  // namespace postrel
