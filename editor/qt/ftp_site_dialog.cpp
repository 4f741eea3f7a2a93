/*
 * Lets the user pick, edit, save and delete stored FTP sites and connect to one. Sites are
 * numbered from 1 and list rows from 0, so each crossing between them adds or takes off one.
 * Selecting a row copies the stored site into the fields; saving and connecting read the fields
 * back, with text converted between Big5 and Qt strings on the way. Edits live only in the fields
 * until saved, so selecting another row drops them.
 */
#include "editor/qt/ftp_site_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/qt/dialog_keys.h"
#include "editor/network/ftp_sites.h"
#include "editor/qt/dialog_fields.h"

namespace {

using dialog_fields::from_big5;
using dialog_fields::to_big5;

// Created without a parent; the layout it is added to hands it to the dialog, which then deletes
// it.
QLineEdit* field(const char* id, int max_length) {
  auto* e = new QLineEdit;
  e->setObjectName(id);
  e->setMaxLength(max_length);
  return e;
}

QPushButton* button(const char* text, const char* id) {
  auto* b = new QPushButton(QString::fromUtf8(text));
  b->setObjectName(id);
  // Buttons in a QDialog are auto-default otherwise, and Enter in a text field could click one of
  // them.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

FtpSiteDialog::FtpSiteDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("QX_FTP_DIALOG");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("登入遠端電腦（FTP）"));
  auto* layout = new QHBoxLayout(this);
  list_ = new QListWidget;
  list_->setObjectName("1240");
  layout->addWidget(list_);

  auto* right = new QVBoxLayout;
  auto* form = new QFormLayout;
  name_ = field("1225", 31);
  url_ = field("1226", 127);
  user_ = field("1147", 63);
  password_ = field("1148", 63);
  password_->setEchoMode(QLineEdit::Password);
  port_ = field("1150", 5);
  timeout_ = field("1151", 4);
  path_ = field("1149", 259);
  form->addRow(QString::fromUtf8("簡稱："), name_);
  form->addRow(QString::fromUtf8("網址："), url_);
  form->addRow(QString::fromUtf8("帳號："), user_);
  form->addRow(QString::fromUtf8("密碼："), password_);
  form->addRow(QString::fromUtf8("Control Port："), port_);
  auto* timeout_row = new QHBoxLayout;
  timeout_row->addWidget(timeout_);
  timeout_row->addWidget(new QLabel(QString::fromUtf8(" (秒)")));
  form->addRow(QString::fromUtf8("Time Out："), timeout_row);
  form->addRow(QString::fromUtf8("登錄目錄："), path_);
  right->addLayout(form);
  anonymous_ = new QCheckBox(QString::fromUtf8("一般使用者"));
  anonymous_->setObjectName("1227");
  right->addWidget(anonymous_);
  // Plain FTP sends the password as it is: said where it is typed.
  right->addWidget(new QLabel(QString::fromUtf8("FTP 以明碼傳送密碼")));

  auto* buttons = new QHBoxLayout;
  QPushButton* connect_button = button("連線", "1");
  QPushButton* close_button = button("關閉", "2");
  QPushButton* save_button = button("儲存", "3");
  QPushButton* delete_button = button("刪除", "4");
  for (QPushButton* b : {connect_button, close_button, save_button, delete_button}) buttons->addWidget(b);
  right->addLayout(buttons);
  layout->addLayout(right);

  connect(connect_button, &QPushButton::clicked, this, [this] { connect_site(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close_dialog(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_site(); });
  connect(delete_button, &QPushButton::clicked, this, [this] { delete_site(); });
  connect(anonymous_, &QCheckBox::toggled, this, [this](bool on) { anonymous_changed(on); });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { show_site(row); });

  fill_list(ftp_default_site());
}

// Rebuilds the list from the store and selects site number `select`. A number out of range falls
// back to the first: with 3 sites, 5 becomes 1, which is row 0.
void FtpSiteDialog::fill_list(int select) {
  // Clearing, adding and selecting would each be able to fire currentRowChanged halfway through;
  // show_site is called once by hand at the end instead.
  const QSignalBlocker block(list_);
  list_->clear();
  const int count = ftp_site_count();
  for (int i = 1; i <= count; ++i) list_->addItem(from_big5(read_ftp_site(i).name));
  // An empty store leaves the fields as they are, so a caller that wants them blank clears them
  // itself.
  if (count == 0) return;
  if (select < 1 || select > count) select = 1;
  list_->setCurrentRow(select - 1);
  show_site(select - 1);
}

void FtpSiteDialog::show_site(int row) {
  // Qt gives row -1 when nothing is current.
  if (row < 0) return;
  const FtpSite site = read_ftp_site(row + 1);
  // Unticking the box would otherwise run anonymous_changed, which moves the focus to the user
  // field while the user is browsing the list. The echo mode is therefore reset here.
  const QSignalBlocker block(anonymous_);
  anonymous_->setChecked(false);
  password_->setEchoMode(QLineEdit::Password);
  name_->setText(from_big5(site.name));
  url_->setText(from_big5(site.url));
  user_->setText(from_big5(site.user));
  password_->setText(from_big5(site.password));
  port_->setText(from_big5(site.port));
  timeout_->setText(from_big5(site.timeout));
  path_->setText(from_big5(site.path));
}

// Gives 0 when no row is current, since currentRow is then -1.
int FtpSiteDialog::selected() const { return list_->currentRow() + 1; }

FtpSite FtpSiteDialog::site_from_fields() const {
  FtpSite s;
  s.name = to_big5(name_->text());
  s.url = to_big5(url_->text());
  s.user = to_big5(user_->text());
  s.password = to_big5(password_->text());
  s.port = to_big5(port_->text());
  s.timeout = to_big5(timeout_->text());
  s.path = to_big5(path_->text());
  return s;
}

// Unticking empties both fields; it does not bring back the account that was there before.
void FtpSiteDialog::anonymous_changed(bool on) {
  if (on) {
    user_->setText("anonymous");
    // The mail address asked for in its place is no secret.
    password_->setEchoMode(QLineEdit::Normal);
    password_->setText(QString::fromUtf8("請填您的E-MAIL"));
    password_->setFocus();
    // Selected so that the first key typed replaces the prompt.
    password_->selectAll();
  } else {
    user_->clear();
    password_->clear();
    password_->setEchoMode(QLineEdit::Password);
    user_->setFocus();
  }
}

void FtpSiteDialog::save_site() {
  const int n = save_ftp_site(site_from_fields());
  // A positive result is the number to select after the refill; otherwise the list and the typed
  // text stay.
  if (n > 0) fill_list(n);
}

void FtpSiteDialog::delete_site() {
  const int n = selected();
  if (n < 1) return;
  const int next = delete_ftp_site(n);
  // A negative result changes nothing. With 0 the list is refilled and the fields are blanked too,
  // because fill_list does not touch them when no site is left.
  if (next >= 0) fill_list(next);
  if (next == 0) {
    for (QLineEdit* e : {name_, url_, user_, password_, port_, timeout_, path_}) e->clear();
  }
}

void FtpSiteDialog::close_dialog() {
  set_ftp_default_site(selected());
  reject();
}

void FtpSiteDialog::connect_site() {
  const FtpSite site = site_from_fields();
  // Incomplete input keeps the dialog open for correction.
  if (site.url.empty() || site.user.empty() || site.password.empty()) {
    connect_ftp_site(site, selected());  // says which fields are missing
    return;
  }
  const int n = selected();
  hide();
  connect_ftp_site(site, n);
  // Accepted whatever the connection attempt gave, so a result of 1 from show_qt_ftp_site_dialog
  // means tried, not connected.
  accept();
}

int show_qt_ftp_site_dialog() {
  FtpSiteDialog dialog(QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}
