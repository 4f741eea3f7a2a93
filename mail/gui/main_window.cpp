#include "main_window.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include "about_box.h"
#include "dialogs.h"
#include "file_chooser.h"
#include "mail/worker/mail_thread.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/profile.h"
#include "sender.h"

namespace postrel {

namespace {

const QString kTitle = QStringLiteral("Tarvex電子郵遞系統");
const QString kInputError = QStringLiteral("資料設定有誤");
const std::string kPlusLine(41, '+');
// Marks the box whose entries are file names, which may begin with a blank.
constexpr const char* kFileNamesBox = "fileNames";

// An address or attachment box: its typed text is taken into its list
// before the list drops down, so the list shows what was typed.
class ExpandingBox : public QComboBox {
 public:
  explicit ExpandingBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
  }
  void showPopup() override {
    TfmMain::ExpandBox(this);
    QComboBox::showPopup();
  }
};

QComboBox* NewBox(QWidget* parent) { return new ExpandingBox(parent); }

QString HelpIntroduction() {
  return QStringLiteral(
      "Tarvex電子郵遞系統\n\n"
      "寄送電子郵件 (SMTP) 與張貼新聞 (NNTP) 的程式。可以一次寄給多位收件者, "
      "或逐一寄給每位收件者; 可以附加多個檔案; 可以設定多重身分與簽名; "
      "有通訊錄與新聞群組清單。");
}

QString HelpUsage() {
  return QStringLiteral(
      "命令列: postrel [資料INI檔或email地址] [/send] [/noerr]\n"
      "  /send 依資料INI檔的 [postrel] 段落寄出後結束; /noerr 不顯示錯誤訊息盒。\n"
      "身分與簽名: 設定 > 設定身分/簽名。\n"
      "主機: 設定 > 設定SMTP郵件主機 / 設定NNTP新聞主機 (可寫成 主機:埠號)。\n"
      "多位收件者以 ; 或 , 分隔, 也可以寫成 名稱<地址>。\n"
      "收件者相互知道: 勾選時一封信寄給全部收件者, 否則每位收件者各寄一封。\n"
      "通訊錄存在 postrel.ini 的 [addressBook] 段落, 新聞群組在 [newsGroup]。\n"
      "匯入收件者名單: 文字檔每行一個地址。\n"
      "資料INI檔 [postrel] 的鍵: maillist, cc, article, attach, news, subject, "
      "replyEmail, replyName, AppendAttach。");
}

}  // namespace

WindowLimits SizeLimits(bool send_mode) {
  if (send_mode) return {QSize(0, 0), QPoint(0, 0), QSize(0, 0), QSize(0, 0)};
  return {QSize(840, 680), QPoint(200, 200), QSize(450, 350), QSize(800, 600)};
}

namespace {

std::string Angled(const std::string& entry) {
  return entry.find('<') == std::string::npos ? AngleAddress(entry) : entry;
}

}  // namespace

TfmMain::TfmMain(Program& program, bool first, QWidget* parent)
    : QMainWindow(parent), program_(program), first_(first), channel_(program.debug_port) {
  setObjectName(QStringLiteral("TfmMain"));
  setWindowTitle(kTitle);
  FormCreate();
}

TfmMain::~TfmMain() {
  if (!first_) return;
  // The first window keeps the settings for the next start: the sender the
  // user chose, never one that came with a hand-over. Only what changed
  // here is written: another Postrel may have written the file meanwhile.
  Settings& now = program_.settings;
  Settings& disk = program_.on_disk;
  if (now.news_groups != disk.news_groups)
    disk.news_groups = MergeNewsGroups(disk.news_groups, now.news_groups, program_.settings_ini);
  if (now.reply_address != disk.reply_address &&
      WriteSetting("setup", "replyEmail", now.reply_address, program_.settings_ini))
    disk.reply_address = now.reply_address;
  if (now.reply_name != disk.reply_name &&
      WriteSetting("setup", "replyName", now.reply_name, program_.settings_ini))
    disk.reply_name = now.reply_name;
}

void TfmMain::FormCreate() {
  auto* central = new QWidget(this);
  auto* grid = new QGridLayout(central);
  cbRecipient = NewBox(central);
  cbCC = NewBox(central);
  cbNews = NewBox(central);
  cbAttach = NewBox(central);
  cbAttach->setProperty(kFileNamesBox, true);
  cbAttach->setVisible(false);  // the attachment view stands for it
  edSubject = new QLineEdit(central);
  memBody = new QPlainTextEdit(central);
  memBody->setLineWrapMode(QPlainTextEdit::NoWrap);
  lvAttach = new QListWidget(central);
  lvAttach->setViewMode(QListView::IconMode);
  lvAttach->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvAttach->setMaximumHeight(70);
  lvAttach->setVisible(false);
  btnSend = new QPushButton(QStringLiteral("寄出"), central);
  chkCloseAfter = new QCheckBox(QStringLiteral("寄出後關閉"), central);
  chkCloseAfter->setChecked(true);
  chkKnowEach = new QCheckBox(QStringLiteral("收件者相互知道"), central);
  chkKnowEach->setChecked(true);
  chkKnowEach->setEnabled(false);
  pnlMail = new QLabel(QStringLiteral("寄件中, 請稍待 (請確定網路連通)"), central);
  pnlNews = new QLabel(QStringLiteral("貼新聞中, 請稍待 (請確定網路連通)"), central);
  pnlMail->setVisible(false);
  pnlNews->setVisible(false);
  lbDebug = new QListWidget(central);
  lbDebug->setVisible(false);
  rgAction = new QWidget(central);
  auto* actions = new QHBoxLayout(rgAction);
  actions->addWidget(new QLabel(QStringLiteral("動作選項"), rgAction));
  const QString action_names[3] = {QStringLiteral("寄發信件"), QStringLiteral("發送新聞"),
                                   QStringLiteral("兩者皆要")};
  for (int i = 0; i < 3; ++i) {
    rbAction[i] = new QRadioButton(action_names[i], rgAction);
    actions->addWidget(rbAction[i]);
  }
  rbAction[0]->setChecked(true);
  rgAction->setVisible(false);

  auto add_row = [&](int row, const QString& label, QWidget* field, const QString& button,
                     void (TfmMain::*slot)()) {
    grid->addWidget(new QLabel(label, central), row, 0);
    grid->addWidget(field, row, 1);
    auto* b = new QPushButton(button, central);
    connect(b, &QPushButton::clicked, this, slot);
    grid->addWidget(b, row, 2);
    return b;
  };
  btnUser = add_row(0, QStringLiteral("收件者:"), cbRecipient, QStringLiteral("編輯收件者"),
                    &TfmMain::btnUserClick);
  btnCC = add_row(1, QStringLiteral("副本抄送:"), cbCC, QStringLiteral("副本抄送編輯"),
                  &TfmMain::btnCCClick);
  btnNews = add_row(2, QStringLiteral("新聞群組:"), cbNews, QStringLiteral("編輯新聞群組"),
                    &TfmMain::btnNewsClick);
  btnAttach = add_row(3, QStringLiteral("主旨:"), edSubject, QStringLiteral("加入檔案附件"),
                      &TfmMain::btnAttachClick);
  auto* side = new QVBoxLayout;
  side->addWidget(btnSend);
  side->addWidget(chkCloseAfter);
  side->addWidget(chkKnowEach);
  grid->addLayout(side, 0, 3, 4, 1);
  grid->addWidget(memBody, 4, 0, 1, 4);
  grid->addWidget(lvAttach, 5, 0, 1, 4);
  grid->addWidget(pnlMail, 6, 0, 1, 2);
  grid->addWidget(pnlNews, 6, 2, 1, 2);
  grid->addWidget(rgAction, 7, 0, 1, 4);
  grid->addWidget(lbDebug, 8, 0, 1, 4);
  grid->addWidget(cbAttach, 9, 0, 1, 4);
  pnlHelp = new QWidget(central);
  auto* help = new QVBoxLayout(pnlHelp);
  memHelp = new QTextEdit(pnlHelp);
  memHelp->setReadOnly(true);
  auto* close_help = new QPushButton(QStringLiteral("關閉"), pnlHelp);
  connect(close_help, &QPushButton::clicked, pnlHelp, &QWidget::hide);
  help->addWidget(memHelp);
  help->addWidget(close_help);
  pnlHelp->setVisible(false);
  grid->addWidget(pnlHelp, 0, 0, 10, 4);
  setCentralWidget(central);
  statusBar()->showMessage(QString());
  connect(btnSend, &QPushButton::clicked, this, &TfmMain::btnSendClick);

  // Menus.
  auto* file = menuBar()->addMenu(QStringLiteral("檔案(&F)"));
  file->addAction(QStringLiteral("新郵件(&N)"), this, &TfmMain::mnuNewMailClick);
  file->addAction(QStringLiteral("寄出(&E)"), this, &TfmMain::SendMailAction);
  file->addAction(QStringLiteral("匯入收件者名單(&U)..."), this,
                  &TfmMain::mnuImportRecipientsClick);
  file->addAction(QStringLiteral("匯入新聞群組(&G)"), this, &TfmMain::mnuImportGroupsClick);
  file->addAction(QStringLiteral("看發信紀錄(&L)"), this, &TfmMain::mnuViewLogClick);
  file->addAction(QStringLiteral("清除發信紀錄(&D)"), this, &TfmMain::mnuClearLogClick);
  file->addAction(QStringLiteral("關閉(&C)"), this, [this] {
    if (Ask(QStringLiteral("確定關閉程式?"), QStringLiteral("對話盒"))) close();
  });
  auto* edit = menuBar()->addMenu(QStringLiteral("編輯(&E)"));
  QAction* cut = edit->addAction(QStringLiteral("剪下(&T)"), memBody, &QPlainTextEdit::cut);
  QAction* copy = edit->addAction(QStringLiteral("複製(&C)"), memBody, &QPlainTextEdit::copy);
  QAction* paste = edit->addAction(QStringLiteral("貼上(&P)"), memBody, &QPlainTextEdit::paste);
  QAction* del = edit->addAction(QStringLiteral("刪除(&D)"), this,
                                 [this] { memBody->textCursor().removeSelectedText(); });
  edit->addAction(QStringLiteral("全選(&A)"), memBody, &QPlainTextEdit::selectAll);
  connect(edit, &QMenu::aboutToShow, this, [=, this] {
    const bool selected = memBody->textCursor().hasSelection();
    cut->setEnabled(selected);
    copy->setEnabled(selected);
    del->setEnabled(selected);
    paste->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
  });
  auto* insert = menuBar()->addMenu(QStringLiteral("插入(&I)"));
  insert->addAction(QStringLiteral("附加檔案(&A)..."), this, &TfmMain::mnuInsertFileClick);
  insert->addAction(QStringLiteral("文字檔(&T)..."), this, &TfmMain::mnuInsertTextClick);
  auto* setup = menuBar()->addMenu(QStringLiteral("設定(&C)"));
  setup->addAction(QStringLiteral("設定身分/簽名(&I)"), this, &TfmMain::mnuIdentityClick);
  setup->addAction(QStringLiteral("設定SMTP郵件主機(&S)..."), this, &TfmMain::mnuSetSmtpClick);
  setup->addAction(QStringLiteral("設定NNTP新聞主機(&N)..."), this, &TfmMain::mnuSetNntpClick);
  auto* about = menuBar()->addMenu(QStringLiteral("關於(&A)"));
  about->addAction(QStringLiteral("特色介紹"), this, [this] { ShowHelp(true); });
  about->addAction(QStringLiteral("使用說明"), this, [this] { ShowHelp(false); });
  about->addAction(QStringLiteral("連到Brenlow"), this, &TfmMain::OpenMakerWebPage);
  about->addAction(QStringLiteral("寫信給Brenlow"), this, &TfmMain::WriteToMaker);
  about->addAction(QStringLiteral("版本"), this, &TfmMain::mnuAboutClick);

  // In the window the box itself holds the focus (its line edit passes the
  // focus on to it) and hands keys to the line edit past any filter: the
  // keys are taken at the box, and at the line edit for keys sent there.
  for (QComboBox* box : {cbRecipient, cbCC, cbNews, cbAttach}) {
    box->installEventFilter(this);
    box->lineEdit()->installEventFilter(this);
  }
  memBody->installEventFilter(this);
  lvAttach->installEventFilter(this);
  setAcceptDrops(true);

  worker_ = std::make_unique<TMailThread>(program_.debug_port);
  connect(worker_.get(), &TMailThread::UpdateWindow, this, &TfmMain::UpdateWindow);
  connect(worker_.get(), &TMailThread::DebugLines, this, &TfmMain::DebugLines);
  connect(worker_.get(), &TMailThread::JobFinished, this, &TfmMain::JobFinished);

  ApplySizeLimits();
  if (!program_.cmd.send_mode) resize(640, 480);
  // Every composer starts with the command line's address. The hand-over
  // is read by the first alone: that read consumes it, and a later one
  // could take a message another Postrel is being started for.
  if (program_.cmd.IsAddress()) {
    cbRecipient->addItem(QString::fromStdString(program_.cmd.param1));
    cbRecipient->setEditText(cbRecipient->itemText(0));
  } else if (first_) {
    // A data INI that is no readable file is never read (a device may never
    // end): an unattended run says which and why; a window says so when it
    // was named, while a missing default is no hand-over at all.
    data_ini_check_ = CheckDataIni(program_.data_ini);
    if (data_ini_check_.state == DataIniState::Ok)
      ReadHandoverIntoBoxes();
    else if (!program_.cmd.param1.empty() || data_ini_check_.state != DataIniState::Missing)
      SetStatus(DataIniProblem());
  }
  if (first_ && program_.cmd.send_mode) {
    setWindowFlag(Qt::FramelessWindowHint);
    resize(0, 0);
  }
}

void TfmMain::ReadHandoverIntoBoxes() {
  // Read whole first, and only then consumed (a window) or left until the
  // message went out or is kept (unattended).
  handover_ = ReadHandover(program_.data_ini, true);
  const Handover& h = handover_;
  const QString data_ini = QFile::decodeName(QByteArray::fromStdString(platform::profile_path(program_.data_ini)));
  // A message that cannot be read whole is neither shown nor sent in part
  // (an empty text is no text the user wrote): the hand-over stays.
  if (!h.unreadable.empty()) {
    if (program_.cmd.send_mode) return;  // FormShow says it and fails
    QString text = QStringLiteral("交接的郵件無法完整讀取, 沒有載入; 資料設定檔 ") + data_ini +
                   QStringLiteral(" 保留原狀:");
    for (const auto& [key, why] : h.unreadable)
      text += QStringLiteral("\r\n") + QString::fromStdString(key) + QStringLiteral(": ") + QString::fromLocal8Bit(why);
    SetStatus(text);
    start_notes_ << text;
    return;
  }
  // Its message went out already: it is never sent twice.
  handover_done_ = FindHandoverDone(program_.data_ini, h.digest);
  if (handover_done_) {
    if (!program_.cmd.send_mode) HandleHandoverDone();
    return;
  }
  // A kept message the user chose to send as UTF-8 comes back so.
  const bool utf8 = h.charset == "utf-8";
  const auto shown = [utf8](const std::string& text) { return utf8 ? QString::fromStdString(text) : Q(text); };
  const auto fill = [&](QComboBox* box, const Lines& lines) {
    box->clear();
    for (const auto& line : lines) box->addItem(shown(line));
    box->setEditText(box->count() ? box->itemText(0) : QString());
  };
  fill(cbRecipient, h.recipients);
  fill(cbCC, h.cc);
  fill(cbNews, h.news);
  QStringList body;
  for (const auto& line : h.body) body << shown(line);
  memBody->setPlainText(body.join('\n'));
  // Big5 text goes out as its own bytes while it stands unchanged.
  if (!utf8) handover_body_shown_ = memBody->toPlainText();
  QStringList refused;
  for (const auto& path : h.attachments) {
    const QString p = Q(path);
    if (cbAttach->findText(p, Qt::MatchExactly) >= 0) continue;
    // A folder, a pipe or a device is refused as a dropped one is; one not
    // there (yet) stays, to be named when the message goes.
    if (const QString why = AttachmentRefusal(p); !why.isEmpty()) {
      if (program_.cmd.send_mode)
        RefuseAttachment(p, why);
      else
        refused << why + QStringLiteral(": ") + p;
      continue;
    }
    cbAttach->addItem(p);
    AddAttachmentItem(p);
  }
  // Said once the window is up, in one box.
  if (!refused.isEmpty()) start_notes_ << refused.join(QStringLiteral("\r\n"));
  if (cbAttach->count()) cbAttach->setEditText(cbAttach->itemText(0));
  edSubject->setText(shown(h.subject));
  program_.handover_reply_address = h.reply_address;
  program_.handover_reply_name = h.reply_name;
  chkKnowEach->setEnabled(cbRecipient->count() > 1);
  for (const auto& missing : h.missing_files)
    SetStatus(QStringLiteral("找不到清單檔 ") + Q(missing));
  if (!h.missing_files.empty() && program_.cmd.send_mode)
    for (const auto& missing : h.missing_files)
      std::fprintf(stderr, "postrel: list file not found: %s\n", missing.c_str());
  if (program_.cmd.send_mode) return;
  // A window holds the message now. A kept message stays kept until it is
  // sent or kept anew, whatever ends the window; the editor's hand-over is
  // consumed, and one that cannot be is recorded once its message goes.
  kept_from_ = KeptMessageFolder(program_.data_ini);
  if (!kept_from_.empty()) return;
  if (ConsumeHandoverKeys(program_.data_ini, &handover_clear_why_)) {
    DeleteHandoverLists(h);
    return;
  }
  handover_uncleared_ = true;
  SetStatus(QStringLiteral("資料設定檔 ") + data_ini + QStringLiteral(" 無法清除 (") +
            QString::fromLocal8Bit(handover_clear_why_) + QStringLiteral("), 郵件寄出後會記錄為已寄出"));
}

void TfmMain::HandleHandoverDone() {
  const DoneRecord& done = *handover_done_;
  std::string why;
  const bool cleared = ConsumeHandoverKeys(program_.data_ini, &why);
  if (cleared) {
    DeleteHandoverLists(handover_);
    ForgetHandoverDone(done);
    RemoveSpentKeptMessage(program_.data_ini);
  }
  const std::string ini = platform::profile_path(program_.data_ini);
  const QString shown = QFile::decodeName(QByteArray::fromStdString(ini));
  SetStatus(QStringLiteral("資料設定檔 ") + shown + QStringLiteral(" 的郵件已經在 ") + QString::fromStdString(done.when) +
            QStringLiteral(" 寄出, 不再載入") +
            (cleared ? QStringLiteral("; 已清除") : QStringLiteral("; 仍無法清除: ") + QString::fromLocal8Bit(why)));
  if (!program_.cmd.send_mode) return;
  std::fprintf(stderr, "postrel: the message of the hand-over %s went out already (%s%s%s); it is not sent again",
               ini.c_str(), done.when.c_str(), done.what.empty() ? "" : ": ", done.what.c_str());
  if (cleared)
    std::fprintf(stderr, "; the hand-over is cleared now\n");
  else
    std::fprintf(stderr, "; the hand-over still cannot be cleared (%s), and the record %s stays\n", why.c_str(),
                 done.file.c_str());
  program_.exit_code = cleared ? 0 : kSentNotCleared;
}

QString TfmMain::DataIniProblem() const {
  const DataIniCheck& c = data_ini_check_;
  const QString path = QFile::decodeName(QByteArray::fromStdString(c.path));
  switch (c.state) {
    case DataIniState::Ok:
      return {};
    case DataIniState::Missing:
      return QStringLiteral("找不到資料設定檔 ") + path;
    case DataIniState::Folder:
      return QStringLiteral("資料設定檔 ") + path + QStringLiteral(" 是資料夾, 不是檔案");
    case DataIniState::NotAFile:
      return QStringLiteral("資料設定檔 ") + path + QStringLiteral(" 不是一般檔案 (裝置或管道), 不讀取");
    case DataIniState::Unreadable:
      return QStringLiteral("無法讀取資料設定檔 ") + path + QStringLiteral(": ") +
             QString::fromLocal8Bit(std::strerror(c.error));
  }
  return {};
}

Lines TfmMain::ItemsOf(QComboBox* box) {
  Lines out;
  for (int i = 0; i < box->count(); ++i) out.push_back(B5(box->itemText(i)));
  return out;
}

void TfmMain::SetItems(QComboBox* box, const Lines& lines) {
  box->clear();
  for (const auto& line : lines) box->addItem(Q(line));
  box->setEditText(box->count() ? box->itemText(0) : QString());
}

void TfmMain::ExpandBox(QComboBox* box) {
  const QString text = box->currentText();
  if (text.isEmpty()) return;
  // The box showing one of its entries (a dropped path, which may hold a
  // comma) adds nothing: only typed text is split.
  if (box->findText(text, Qt::MatchExactly) >= 0) return;
  QStringList pieces = text.split(',');
  if (pieces.size() == 1) pieces = text.split(';');
  for (QString piece : pieces) {
    // "a@x.org, b@y.org": the blank after the comma is no part of an address
    // or a group name (a file name may begin with one).
    if (!box->property(kFileNamesBox).toBool()) piece = piece.trimmed();
    if (piece.isEmpty()) continue;
    if (box->findText(piece, Qt::MatchExactly) < 0) box->addItem(piece);
  }
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
  // After a key in the recipient box and when it loses the focus (also to
  // its own list) the check box follows the number of recipients.
  if ((event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut) &&
      (watched == cbRecipient || watched == cbRecipient->lineEdit()))
    chkKnowEach->setEnabled(cbRecipient->count() > 1);
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == memBody && key->key() == Qt::Key_Tab) {
      memBody->insertPlainText(QStringLiteral("    "));
      return true;
    }
    if (watched == lvAttach && key->key() == Qt::Key_Delete) {
      RemoveSelectedAttachments();
      return true;
    }
    for (QComboBox* box : {cbRecipient, cbCC, cbNews, cbAttach}) {
      if (watched != box && watched != box->lineEdit()) continue;
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        ExpandBox(box);
        chkKnowEach->setEnabled(cbRecipient->count() > 1);
        return true;
      }
      if (key->key() == Qt::Key_Delete && !box->currentText().isEmpty()) {
        const int i = box->findText(box->currentText(), Qt::MatchExactly);
        if (i >= 0) {
          box->removeItem(i);
          box->setEditText(box->count() ? box->itemText(0) : QString());
          chkKnowEach->setEnabled(cbRecipient->count() > 1);
          return true;
        }
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfmMain::AddAttachmentItem(const QString& path) {
  if (!lvAttach->isVisible() && !program_.cmd.send_mode) lvAttach->setVisible(true);
  static QFileIconProvider icons;
  const QFileInfo info(path);
  lvAttach->addItem(new QListWidgetItem(icons.icon(info), info.fileName()));
  attachment_index << QString::number(lvAttach->count()) + QStringLiteral("-") + path;
}

void TfmMain::RefuseAttachment(const QString& path, const QString& why) {
  const QString text = why + QStringLiteral(": ") + path;
  // Unattended, where every message of the run goes.
  if (program_.cmd.send_mode)
    std::fprintf(stderr, "postrel: %s\n", text.toUtf8().constData());
  else
    Tell(text, kTitle);
}

bool TfmMain::AddDroppedFile(const QString& path) {
  if (const QString why = AttachmentRefusal(path); !why.isEmpty()) {
    RefuseAttachment(path, why);
    return false;
  }
  // The path is one entry however many commas it holds: it is not split
  // like typed text.
  if (cbAttach->findText(path, Qt::MatchExactly) >= 0) return true;
  cbAttach->addItem(path);
  cbAttach->setEditText(path);
  AddAttachmentItem(path);
  return true;
}

void TfmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfmMain::dropEvent(QDropEvent* event) {
  if (Busy()) return;  // the message on the way keeps its attachments
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  DropFiles(paths);
  event->acceptProposedAction();
}

void TfmMain::DropFiles(const QStringList& paths) {
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) AddDroppedFile(*it);
}

void TfmMain::RemoveSelectedAttachments() {
  for (int row = lvAttach->count() - 1; row >= 0; --row) {
    if (!lvAttach->item(row)->isSelected()) continue;
    const QString entry = row < attachment_index.size() ? attachment_index[row] : QString();
    const QString path = entry.mid(entry.indexOf('-') + 1).trimmed();
    const int i = cbAttach->findText(path, Qt::MatchExactly);
    if (i >= 0) cbAttach->removeItem(i);
    if (row < attachment_index.size()) attachment_index.removeAt(row);
    delete lvAttach->takeItem(row);
  }
  if (cbAttach->count() == 0) cbAttach->setEditText(QString());
  else cbAttach->setEditText(cbAttach->itemText(0));
  // An empty view gives the text its height back, also while the box
  // holds a name that is not there (which gets no item).
  if (lvAttach->count() == 0) lvAttach->setVisible(false);
}

int TfmMain::WmAppendAttachment(const std::string& sender_ini) {
  if (sending_mail_) return 0;  // the editor's key waits for the next message
  // A window started without the editor's INI (the editor's [mailnew])
  // still finds the file where the editor wrote it.
  const std::string& ini = sender_ini.empty() ? program_.data_ini : sender_ini;
  const std::string path = platform::get_profile_string("postrel", "AppendAttach", "", ini);
  platform::write_profile_string("postrel", "AppendAttach", "", ini);
  if (path.empty()) return 0;
  const QString p = Q(path);
  struct stat st {};
  if (::stat(AttachmentFile(p).c_str(), &st) == 0) {
    AddDroppedFile(p);  // a plain file, or refused (a folder, a pipe) saying why
  } else if (cbAttach->findText(p, Qt::MatchExactly) < 0) {
    // Kept in the box so the send names what is missing; no view item.
    cbAttach->addItem(p);
    cbAttach->setEditText(p);
  }
  raise();
  activateWindow();
  return 1;
}

void TfmMain::SetStatus(const QString& text) { statusBar()->showMessage(text); }

void TfmMain::NoteAfterSent(const JobReport& report) {
  if (report.after_sent.empty()) return;
  const QString text = (report.is_mail ? QStringLiteral("郵件已寄出 (主機已收下)") : QStringLiteral("新聞已貼出 (主機已收下)")) +
                       QStringLiteral(", 之後主機結束連線有誤: ") + Q(report.after_sent);
  status_parts_ << text;
  if (program_.cmd.send_mode)
    std::fprintf(stderr, "postrel: %s\n", text.toUtf8().constData());
}

void TfmMain::NoteSkipped(const JobReport& report) {
  for (std::size_t i = 0; i < report.skipped.size(); ++i) {
    const std::string& path = report.skipped[i];
    auto& list = last_run.skipped_attachments;
    if (std::find(list.begin(), list.end(), path) != list.end()) continue;
    list.push_back(path);
    // The reason names the file: "NAME: why".
    const std::string why = i < report.skipped_why.size() ? report.skipped_why[i] : path;
    SetStatus(QStringLiteral("無法讀取, 未附上的附件檔案: ") + QString::fromLocal8Bit(why.c_str()));
    if (program_.cmd.send_mode)
      std::fprintf(stderr, "postrel: attachment left out (cannot be read): %s\n", why.c_str());
  }
}

bool TfmMain::Ask(const QString& text, const QString& title) {
  return program_.questions->Ask(text, title, Buttons::YesNo, Icon::Question) == Answer::Yes;
}

void TfmMain::Tell(const QString& text, const QString& title, Icon icon) {
  program_.questions->Ask(text, title, Buttons::Ok, icon);
}

void TfmMain::AppendDebugList(const std::string& big5) {
  lbDebug->addItem(Q(big5));
  while (lbDebug->count() > kMaxDebugLines) delete lbDebug->takeItem(0);
}

void TfmMain::AddDebugLine(const std::string& big5) {
  AppendDebugList(big5);
  channel_.Send(big5);
}

void TfmMain::DebugLines(const std::vector<std::string>& lines) {
  // The worker has sent these on the local channel already.
  for (const auto& line : lines) AppendDebugList(line);
}

void TfmMain::UpdateWindow(bool busy, bool is_mail) {
  (is_mail ? pnlMail : pnlNews)->setVisible(busy);
  job_busy_ = busy;
  ApplyBusy();
}

void TfmMain::ApplyBusy() {
  // Every window keeps its own input still while it sends: the message on
  // the way is what the boxes show, and a list editor or a drop must not
  // change it halfway.
  const bool busy = Busy();
  for (QWidget* w : std::initializer_list<QWidget*>{cbRecipient, cbCC, cbNews, edSubject, chkCloseAfter,
                                                    memBody, lvAttach, menuBar(), btnSend, btnUser, btnCC,
                                                    btnNews, btnAttach})
    w->setEnabled(!busy);
  setAcceptDrops(!busy);
  if (!busy) chkKnowEach->setEnabled(cbRecipient->count() > 1);
}

void TfmMain::JobFinished(const JobReport& report) {
  job_report_ = report;
  job_done_ = true;
}

bool TfmMain::Stopping() { return platform::held_stopping_signal() != 0; }

JobReport TfmMain::RunJob(const MailJob& job) {
  job_done_ = false;
  // The window waits for the job's report in an event loop of its own,
  // asleep until an event comes: it stays responsive and burns no time.
  QEventLoop wait;
  const QMetaObject::Connection done =
      connect(worker_.get(), &TMailThread::JobFinished, &wait, &QEventLoop::quit, Qt::QueuedConnection);
  if (worker_->StartJob(job)) {
    disconnect(done);
    JobReport busy;
    busy.error = "busy";
    return busy;
  }
  // A signal held for a message sent before stops this job where that is
  // safe: before its own message's end goes out, or once the server has
  // answered it (a slow goodbye is not waited for).
  QTimer stop;
  connect(&stop, &QTimer::timeout, this, [this] {
    if (Stopping()) worker_->StopUnlessAwaitingAnswer();
  });
  stop.start(50);
  if (!job_done_) wait.exec();
  stop.stop();
  disconnect(done);
  // The job is over even while its last UpdateWindow is still on its way.
  job_busy_ = false;
  ApplyBusy();
  JobReport report = job_report_;
  // The hold goes on until what was sent is noted; the report's copies
  // let go of it.
  if (report.signals_held) held_signals_ = std::move(report.signals_held);
  job_report_.signals_held.reset();
  return report;
}

std::string TfmMain::TextOut(const QString& text) const {
  return text_charset_ == TextCharset::Utf8 ? text.toStdString() : B5(text);
}

std::string TfmMain::NameOut(const std::string& big5) const {
  return text_charset_ == TextCharset::Utf8 ? platform::big5_to_utf8(big5) : big5;
}

MailJob TfmMain::BaseJob(bool mail) const {
  MailJob job;
  job.kind = mail ? MailJob::Kind::Mail : MailJob::Kind::News;
  SplitHostPort(mail ? program_.settings.smtp_host : program_.settings.news_host, mail ? 25 : 119,
                job.host, job.port);
  job.connect_timeout_ms = program_.connect_timeout_ms;
  job.read_timeout_ms = program_.read_timeout_ms;
  job.hold_stopping_signals = true;
  job.reply_to = Angled(program_.settings.reply_address);
  job.subject = TextOut(edSubject->text());
  if (text_charset_ == TextCharset::Utf8) {
    job.charset = "utf-8";
    for (const QString& line : memBody->toPlainText().split('\n')) job.body.push_back(line.toStdString());
  } else {
    job.body = BodyLines();
  }
  for (int i = 0; i < cbAttach->count(); ++i)
    job.attached_files.push_back(AttachmentFile(cbAttach->itemText(i)));
  return job;
}

// The text's own bytes go out: while the hand-over's text stands in the
// body box as it was put there (always so unattended), its lines are sent
// as they came, without a trip through Unicode; what follows it (the
// signature) and a text changed in the window come through the Big5 and
// Unicode pair.
Lines TfmMain::BodyLines() const {
  const QString shown = memBody->toPlainText();
  Lines lines;
  QString rest = shown;
  const qsizetype kept = handover_body_shown_.size();
  if (!handover_.body.empty() && handover_.charset.empty() && shown.startsWith(handover_body_shown_) &&
      (shown.size() == kept || shown[kept] == '\n')) {
    lines = handover_.body;
    if (shown.size() == kept) return lines;
    rest = shown.mid(kept + 1);
  }
  for (const QString& line : rest.split('\n')) lines.push_back(B5(line));
  return lines;
}

void TfmMain::PrepareFields() {
  // An attachment that is missing or cannot be read does not stop the
  // message: it is left out and named (NoteSkipped).
  for (QComboBox* box : {cbRecipient, cbCC, cbNews, cbAttach}) ExpandBox(box);
}

bool TfmMain::AddressesValid() {
  for (QComboBox* box : {cbRecipient, cbCC})
    for (int i = 0; i < box->count(); ++i)
      if (!box->itemText(i).contains('@')) return false;
  return true;
}

void TfmMain::ChooseAction() {
  PrepareFields();
  const bool mail = cbRecipient->count() > 0, news = cbNews->count() > 0;
  if (mail && news)
    action_choice_ = 2;
  else if (mail)
    action_choice_ = 0;
  else if (news)
    action_choice_ = 1;
  rbAction[action_choice_]->setChecked(true);
}

int TfmMain::ActionChoice() const { return action_choice_; }

bool TfmMain::HostAndPort(const std::string& setting, std::uint16_t standard, const QString& title,
                          std::string& host, std::uint16_t& port) {
  if (SplitHostPort(setting, standard, host, port)) return true;
  Tell(QStringLiteral("不明的連接埠 (unknown port): ") + Q(setting), title, Icon::Error);
  program_.exit_code = 1;
  return false;
}

QString TfmMain::HostNotFound(const QString& what, const std::string& host, std::uint16_t port) const {
  // Which server, and why: a name that does not resolve, or the system's
  // reason the connection could not be started.
  QString text = what;
  QString why;
  if (host.empty()) {
    why = QStringLiteral("沒有設定主機");
  } else {
    text += QStringLiteral(" ") + Q(host) + QStringLiteral(":") + QString::number(port);
    why = probe_.LastError() == 11001 ? QStringLiteral("無法判別主機名稱 ") + Q(host)
                                      : QString::fromStdString(probe_.ErrorText());
  }
  return text + QStringLiteral("\r\n") + why +
         QStringLiteral("\r\n錯誤原因可能是\r\n\r\n1.主機設定錯誤\r\n2.網路沒有連通");
}

bool TfmMain::ProbeHost(const std::string& host, std::uint16_t port) {
  probe_.Host = host;
  probe_.Port = std::to_string(port);
  // The attempt only tells the host is there; the server still gets a QUIT.
  const bool ok = probe_.Open();
  probe_.QuitAndClose();
  return ok;
}

void TfmMain::btnSendClick() {
  btnSend->setEnabled(false);
  struct Enable {
    QPushButton* b;
    ~Enable() { b->setEnabled(true); }
  } enable{btnSend};
  if (!program_.sender || !program_.sender->ChooseIdentity()) return;
  const Identity id = program_.sender->Chosen();
  program_.settings.reply_address = id.reply_address;
  program_.settings.reply_name = id.name;
  for (const auto& line : id.signature) memBody->appendPlainText(Q(line));
  AddDebugLine(kPlusLine);
  AddDebugLine("++++++++++++++++" + B5(QStringLiteral("動作開始")) + "+++++++++++++++++");
  AddDebugLine(kPlusLine);
  ChooseAction();
  RunAction(action_choice_);
  AddDebugLine(kPlusLine);
  AddDebugLine("++++++++++++++++" + B5(QStringLiteral("動作完成")) + "+++++++++++++++++");
  AddDebugLine(kPlusLine);
  if (!id.signature.empty()) {
    const bool all_sent = sent_boxes_ == BoxesKey();
    QStringList lines = memBody->toPlainText().split('\n');
    for (std::size_t i = 0; i < id.signature.size() && !lines.isEmpty(); ++i) lines.removeLast();
    memBody->setPlainText(lines.join('\n'));
    if (all_sent) sent_boxes_ = BoxesKey();
  }
}

void TfmMain::SendMailAction() { RunAction(0); }

void TfmMain::PostNewsAction() { RunAction(1); }

void TfmMain::RunAction(int choice) {
  if (action_running_) return;
  const bool mail = choice != 1, news = choice != 0;
  action_running_ = true;
  close_requested_ = false;
  text_charset_ = TextCharset::Undecided;
  status_parts_.clear();
  // What the last run said is no news of this one.
  SetStatus(QString());
  ApplyBusy();
  PartResult m = PartResult::Sent, n = PartResult::Sent;
  if (mail) m = MailPart();
  // The news part asks and tells: a signal held since the mail went out
  // (and was noted) goes on first.
  if (news) ReleaseHeldSignals();
  if (news) n = close_requested_ || Stopping() ? PartResult::Failed : NewsPart();
  action_running_ = false;
  ApplyBusy();
  const bool mail_left = mail && m != PartResult::Sent, news_left = news && n != PartResult::Sent;
  const bool went = (mail && m != PartResult::Failed) || (news && n != PartResult::Failed);
  // Once the message went, the message it came from is done with (or kept
  // anew for what is left), before anything is asked.
  if (went) {
    SettleWindowMessage(!mail_left && !news_left, mail_left, news_left);
    SetStatus(status_parts_.join(QStringLiteral("; ")));
  }
  ReleaseHeldSignals();
  if (close_requested_) {
    KeepUnsentAndClose(mail_left, news_left);
    return;
  }
  if (!mail_left && !news_left) {
    // What the boxes hold now went out: closing loses nothing.
    sent_boxes_ = BoxesKey();
    if (chkCloseAfter->isChecked() && !program_.cmd.send_mode) CloseUnasked();
    return;
  }
  // A part that went out leaves the boxes: 寄出 again sends only what did
  // not go, and nobody gets the message twice.
  if (mail && news && !mail_left) {
    SetItems(cbRecipient, {});
    SetItems(cbCC, {});
    chkKnowEach->setEnabled(false);
    status_parts_ << QStringLiteral("收件者與副本欄已清空, 再按寄出只貼新聞");
  }
  if (mail && news && !news_left) {
    SetItems(cbNews, {});
    status_parts_ << QStringLiteral("新聞群組欄已清空, 再按寄出只寄郵件");
  }
  SetStatus(status_parts_.join(QStringLiteral("; ")));
}

namespace {

// Text for the send log, which is Big5: a character Big5 has no code for
// is written as its code point ("<U+56FD>"), never as a "?" that tells
// nothing.
std::string LogText(const QString& text) {
  const platform::Converted whole = platform::utf8_to_big5(text.toStdString(), platform::Unconvertible::Fail);
  if (whole.ok) return whole.text;
  std::string out;
  const QList<uint> chars = text.toUcs4();
  for (qsizetype i = 0; i < chars.size();) {
    // A character goes with the variation selectors after it, which may
    // tell its Big5 code from another's.
    qsizetype end = i + 1;
    while (end < chars.size() && platform::is_variation_selector(static_cast<char32_t>(chars[end]))) ++end;
    const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.data() + i), end - i);
    const platform::Converted big5 = platform::utf8_to_big5(one.toStdString(), platform::Unconvertible::Fail);
    if (big5.ok) {
      out += big5.text;
    } else {
      char code[16];
      std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(chars[i]));
      out += code;
    }
    i = end;
  }
  return out;
}

// The characters of text that Big5 has no code for, each once, in order.
void AddCharactersWithoutBig5(const QString& text, QStringList& found) {
  for (const QString& line : text.split('\n')) {
    if (platform::utf8_to_big5(line.toStdString(), platform::Unconvertible::Fail).ok) continue;
    for (const char32_t c : line.toUcs4()) {
      const QString one = QString::fromUcs4(&c, 1);
      if (!platform::utf8_to_big5(one.toStdString(), platform::Unconvertible::Fail).ok && !found.contains(one))
        found << one;
    }
  }
}

}  // namespace

bool TfmMain::ChooseTextCharset() {
  if (text_charset_ != TextCharset::Undecided) return text_charset_ != TextCharset::Refused;
  // A kept message the user chose to send as UTF-8 goes so again: that was
  // answered when it was kept.
  if (first_ && handover_.charset == "utf-8") {
    text_charset_ = TextCharset::Utf8;
    return true;
  }
  QStringList missing;
  AddCharactersWithoutBig5(edSubject->text(), missing);
  AddCharactersWithoutBig5(memBody->toPlainText(), missing);
  for (QComboBox* box : {cbRecipient, cbCC})
    for (int i = 0; i < box->count(); ++i) AddCharactersWithoutBig5(box->itemText(i), missing);
  if (missing.isEmpty()) {
    text_charset_ = TextCharset::Big5;
    return true;
  }
  // Never a "?" in their place without a word: the user chooses.
  const bool utf8 = program_.questions->Ask(
                        QStringLiteral("主旨、內文或收件者名稱中有 Big5 沒有的字:\r\n\r\n") +
                            missing.join(QStringLiteral(" ")) +
                            QStringLiteral("\r\n\r\n以 Big5 寄出會變成「?」。\r\n"
                                           "是: 改用 UTF-8 寄出 (這些字都會寄到)\r\n否: 不寄出, 回去修改"),
                        QStringLiteral("Big5 沒有的字"), Buttons::YesNo, Icon::Question) == Answer::Yes;
  text_charset_ = utf8 ? TextCharset::Utf8 : TextCharset::Refused;
  if (!utf8) status_parts_ << QStringLiteral("沒有寄出: 有 Big5 沒有的字");
  return utf8;
}

TfmMain::PartResult TfmMain::MailPart() {
  PrepareFields();
  if (!AddressesValid()) {
    Tell(QStringLiteral("有些收件者email地址設定錯誤(沒有@), 請再確定!"), kInputError);
    program_.exit_code = 1;
    return PartResult::Failed;
  }
  if (cbRecipient->count() == 0) {
    Tell(QStringLiteral("沒有收信者名單資料!"), kInputError);
    program_.exit_code = 1;
    return PartResult::Failed;
  }
  // A mail server takes an address only in ASCII (without SMTPUTF8): one
  // that is not goes nowhere, and it is said before anything is sent.
  QStringList not_ascii;
  for (QComboBox* box : {cbRecipient, cbCC})
    for (int i = 0; i < box->count(); ++i)
      if (HasNonAsciiAddress(box->itemText(i).toStdString())) not_ascii << box->itemText(i);
  if (!not_ascii.isEmpty()) {
    Tell(QStringLiteral("這些收件者的email地址含有非英數字元, 郵件主機不接受, 請改用英數字地址:\r\n") +
             not_ascii.join(QStringLiteral("\r\n")),
         kInputError, Icon::Warning);
    program_.exit_code = 1;
    return PartResult::Failed;
  }
  if (!ChooseTextCharset()) return PartResult::Failed;
  if (edSubject->text().isEmpty() &&
      !Ask(QStringLiteral("主旨空白, 確定寄出?"), QStringLiteral("Tarvex98"))) {
    program_.exit_code = 1;
    return PartResult::Failed;
  }
  if (program_.settings.smtp_host.empty() && !program_.cmd.send_mode && program_.set_host)
    program_.set_host->ShowHostDialog(QStringLiteral("SMTP郵件"), false);
  std::string host;
  std::uint16_t port = 25;
  if (!HostAndPort(program_.settings.smtp_host, 25, QStringLiteral("無法完成寄信動作"), host, port))
    return PartResult::Failed;
  if (host.empty() || !ProbeHost(host, port)) {
    program_.questions->Ask(HostNotFound(QStringLiteral("找不到SMTP主機"), host, port),
                            QStringLiteral("無法完成寄信動作"), Buttons::OkCancel, Icon::Error);
    program_.exit_code = 1;
    return PartResult::Failed;
  }
  AddDebugLine(">>" + B5(QStringLiteral("郵件主機")) + host + " " + B5(QStringLiteral("確實存在")));
  const bool sent = DoSendMail();
  // The log is the user's record of what went out: a record that cannot
  // be written is said, with why.
  if (std::string why; sent && !WriteMailLog(last_run, std::time(nullptr), kMailLogName, &why)) {
    const QString text = QStringLiteral("郵件已寄出, 但發信紀錄 mail_log.txt 無法寫入: ") + QString::fromLocal8Bit(why);
    status_parts_ << text;
    if (program_.cmd.send_mode) std::fprintf(stderr, "postrel: %s\n", text.toUtf8().constData());
  }
  // Everyone in the boxes got it (a send stopped halfway reached some, and
  // refused none of the others).
  std::set<std::string> got;
  for (const Lines* list : {&last_run.recipients, &last_run.cc})
    for (const auto& entry : *list) got.insert(AddressKey(entry));
  bool everyone = true;
  for (QComboBox* box : {cbRecipient, cbCC})
    for (int i = 0; i < box->count(); ++i) everyone = everyone && got.count(AddressKey(B5(box->itemText(i))));
  if (sent && everyone) {
    status_parts_ << QStringLiteral("已發出郵件");
    SetStatus(status_parts_.join(QStringLiteral("; ")));
    return PartResult::Sent;
  }
  program_.exit_code = 1;
  if (got.empty()) {
    status_parts_ << QStringLiteral("郵件沒有寄出");
    SetStatus(status_parts_.join(QStringLiteral("; ")));
    return PartResult::Failed;
  }
  // Some got it, some did not: the message stays (the window open, or kept
  // by an unattended run) for those it did not reach, and a window's boxes
  // keep them alone, so 寄出 again reaches nobody twice.
  // An address in both boxes is one, named once, as a recipient.
  Lines to, cc;
  for (const auto& entry : ItemsOf(cbRecipient))
    if (got.insert(AddressKey(entry)).second) to.push_back(entry);
  for (const auto& entry : ItemsOf(cbCC))
    if (got.insert(AddressKey(entry)).second) cc.push_back(entry);
  QStringList unreached;
  for (const Lines* list : {&to, &cc})
    for (const auto& entry : *list) unreached << Q(entry);
  QString text = QStringLiteral("郵件未送達: ") + unreached.join(QStringLiteral(", "));
  if (!program_.cmd.send_mode) {
    if (to.empty()) to.swap(cc);
    SetItems(cbRecipient, to);
    SetItems(cbCC, cc);
    chkKnowEach->setEnabled(cbRecipient->count() > 1);
    text += QStringLiteral(" (收件者欄只留下未送達的地址)");
  }
  status_parts_ << text;
  SetStatus(status_parts_.join(QStringLiteral("; ")));
  return PartResult::Partly;
}

bool TfmMain::CheckSendError(const QString& text, const QString& title) {
  const std::string error = worker_->LastSendError();
  if (error.empty()) return true;
  worker_->ClearLastSendError();
  // A send the user stopped by closing the window needs no box of its own.
  if (close_requested_) return false;
  // Nor does a window that is being ended; else the box waits for the
  // user, and a signal held till now goes on first.
  if (!program_.cmd.send_mode) {
    if (Stopping()) return false;
    ReleaseHeldSignals();
  }
  if (!program_.cmd.no_error_boxes) {
    channel_.Send("check exc1");
    program_.questions->Ask(text + QStringLiteral("\r\n\r\n") + Q(error), title, Buttons::Ok,
                            Icon::Error);
    channel_.Send("check exc2");
  } else
    std::fprintf(stderr, "postrel: %s %s\n", text.toUtf8().constData(),
                 Q(error).toUtf8().constData());
  return false;
}

bool TfmMain::DoSendMail() {
  if (sending_mail_) return false;
  sending_mail_ = true;
  pnlMail->setVisible(true);
  QCoreApplication::processEvents();
  MailJob job = BaseJob(true);
  job.from = NameOut(program_.settings.reply_name);
  // A sender the hand-over names goes with its message (the first window's)
  // alone: it is not the user's setting, nor the sender of later messages.
  const bool handover_sender = first_ && (!program_.handover_reply_address.empty() ||
                                          !program_.handover_reply_name.empty());
  if (first_ && !program_.handover_reply_address.empty())
    job.reply_to = Angled(program_.handover_reply_address);
  if (first_ && !program_.handover_reply_name.empty()) job.from = NameOut(program_.handover_reply_name);
  for (int i = 0; i < cbCC->count(); ++i) job.cc.push_back(Angled(TextOut(cbCC->itemText(i))));
  const Lines recipients = ItemsOf(cbRecipient);
  last_run = MailLogEntry{};
  last_run.subject = LogText(edSubject->text());

  // Sorts each box entry by what the server said of its address. A CC
  // entry counts as delivered when any of the run's messages reached it;
  // one whose address is also a recipient's is that recipient, named once.
  const Lines cc = ItemsOf(cbCC);
  std::set<std::string> cc_delivered, to_keys;
  for (const auto& entry : recipients) to_keys.insert(AddressKey(entry));
  auto record = [&](const JobReport& report, const Lines& sent_to) {
    std::set<std::string> refused;
    for (const auto& r : report.refused) refused.insert(AddressKey(r.Entry));
    auto took = [&](const std::string& entry) { return report.sent && !refused.count(AddressKey(entry)); };
    for (const auto& entry : sent_to)
      (took(entry) ? last_run.recipients : last_run.refused).push_back(entry);
    for (const auto& entry : cc)
      if (took(entry)) cc_delivered.insert(entry);
    NoteSkipped(report);
    NoteAfterSent(report);
  };

  if (chkKnowEach->isChecked() || recipients.size() == 1) {
    for (int i = 0; i < cbRecipient->count(); ++i)
      job.recipients.push_back(Angled(TextOut(cbRecipient->itemText(i))));
    channel_.Send("step1");
    const JobReport report = RunJob(job);
    channel_.Send("step2");
    record(report, recipients);
    CheckSendError(QStringLiteral("發信過程發生錯誤, 請重發"), QStringLiteral("發信失敗"));
  } else {
    for (std::size_t i = 0; i < recipients.size() && !close_requested_ && !Stopping(); ++i) {
      const std::string entry = Angled(TextOut(cbRecipient->itemText(static_cast<int>(i))));
      job.recipients = {entry};
      SetStatus(QStringLiteral("發信給收件者(%1) ").arg(i + 1) + cbRecipient->itemText(static_cast<int>(i)));
      QCoreApplication::processEvents();
      const JobReport report = RunJob(job);
      record(report, {recipients[i]});
      CheckSendError(cbRecipient->itemText(static_cast<int>(i)) + QStringLiteral("發信過程發生錯誤, 請重發"),
                     QStringLiteral("發信失敗"));
    }
  }
  std::set<std::string> refused_keys;
  for (const auto& entry : last_run.refused) refused_keys.insert(AddressKey(entry));
  for (const auto& entry : cc) {
    if (to_keys.count(AddressKey(entry))) continue;
    if (cc_delivered.count(entry))
      last_run.cc.push_back(entry);
    else if (refused_keys.insert(AddressKey(entry)).second)
      last_run.refused.push_back(entry);
  }
  // Once the hand-over's message reached everyone, its sender is done with.
  if (handover_sender && last_run.refused.empty() && !last_run.recipients.empty()) {
    program_.handover_reply_address.clear();
    program_.handover_reply_name.clear();
  }
  channel_.Send("step3");
  pnlMail->setVisible(false);
  sending_mail_ = false;
  channel_.Send("step4");
  // A run counts as sent only when some recipient really got the message.
  return !last_run.recipients.empty();
}

int TfmMain::PostingMode() const { return program_.send_type ? program_.send_type->Mode() : 0; }

TfmMain::PartResult TfmMain::NewsPart() {
  PrepareFields();
  if (cbNews->count() == 0) {
    Tell(QStringLiteral("沒有新聞群組名單!"), kInputError);
    program_.exit_code = 1;
    return PartResult::Failed;
  }
  if (cbNews->count() > 1 && !program_.cmd.send_mode && program_.send_type)
    program_.send_type->exec();
  if (!ChooseTextCharset()) return PartResult::Failed;
  if (edSubject->text().isEmpty() &&
      !Ask(QStringLiteral("主旨空白, 確定貼出新聞?"), QStringLiteral("Tarvex98"))) {
    program_.exit_code = 1;
    return PartResult::Failed;
  }
  // An article goes out under the sender of the settings (the identity
  // chosen in the window): without one it would carry "From: <>".
  if (AngleAddress(program_.settings.reply_address) == "<>") {
    Tell(QStringLiteral("沒有寄件者email地址, 新聞沒有貼出: 請在 postrel.ini 的 [setup] replyEmail "
                        "填入寄件者地址 (或在視窗的「多重身份設定」選定身分)"),
         kInputError, Icon::Warning);
    program_.exit_code = 1;
    return PartResult::Failed;
  }
  if (program_.settings.news_host.empty() && !program_.cmd.send_mode && program_.set_host)
    program_.set_host->ShowHostDialog(QStringLiteral("NNTP新聞"), false);
  std::string host;
  std::uint16_t port = 119;
  if (!HostAndPort(program_.settings.news_host, 119, QStringLiteral("無法完成貼新聞動作"), host, port))
    return PartResult::Failed;
  if (host.empty() || !ProbeHost(host, port)) {
    program_.questions->Ask(HostNotFound(QStringLiteral("找不到NNTP新聞主機"), host, port),
                            QStringLiteral("無法完成貼新聞動作"), Buttons::OkCancel, Icon::Error);
    program_.exit_code = 1;
    return PartResult::Failed;
  }
  const Lines groups = ItemsOf(cbNews);
  if (DoPostNews()) {
    status_parts_ << QStringLiteral("已貼出新聞");
    SetStatus(status_parts_.join(QStringLiteral("; ")));
    return PartResult::Sent;
  }
  program_.exit_code = 1;
  const bool some = unposted_groups_.size() < groups.size();
  QString text = QStringLiteral("貼新聞過程有錯誤");
  // The groups it reached leave the box, so that posting again reaches
  // only the others.
  if (some && !program_.cmd.send_mode) {
    SetItems(cbNews, unposted_groups_);
    text += QStringLiteral(": 沒有貼出的群組 ") + cbNews->itemText(0);
    for (int i = 1; i < cbNews->count(); ++i) text += QStringLiteral(", ") + cbNews->itemText(i);
  }
  status_parts_ << text;
  SetStatus(status_parts_.join(QStringLiteral("; ")));
  return some ? PartResult::Partly : PartResult::Failed;
}

bool TfmMain::DoPostNews() {
  if (posting_news_) return false;
  posting_news_ = true;
  pnlNews->setVisible(true);
  QCoreApplication::processEvents();
  MailJob job = BaseJob(false);
  job.from = "\"" + NameOut(program_.settings.reply_name) + "\" " + job.reply_to;
  if (job.subject.empty()) job.subject = "News from " + program_.settings.reply_address;
  const Lines groups = ItemsOf(cbNews);
  unposted_groups_.clear();
  // Posts to the given groups until it goes out or the user gives up; the
  // groups it did not reach are noted.
  auto post = [&](const Lines& to, const QString& retry_text) {
    for (;;) {
      job.newsgroups = to;
      const JobReport report = RunJob(job);
      NoteSkipped(report);
      NoteAfterSent(report);
      const std::string error = worker_->LastSendError();
      if (error.empty()) return;
      worker_->ClearLastSendError();
      if (!close_requested_ && (program_.cmd.send_mode || !Stopping())) {
        if (!program_.cmd.send_mode) ReleaseHeldSignals();
        const Answer a =
            program_.questions->Ask(retry_text + QStringLiteral("\r\n\r\n") + Q(error),
                                    QStringLiteral("貼新聞失敗"), Buttons::YesNo, Icon::Error);
        if (a == Answer::Yes && !program_.cmd.send_mode && !close_requested_) continue;
      }
      unposted_groups_.insert(unposted_groups_.end(), to.begin(), to.end());
      return;
    }
  };
  if (PostingMode() == 1) {
    for (const auto& group : groups) {
      if (close_requested_ || Stopping()) {
        unposted_groups_.push_back(group);
        continue;
      }
      post({group},
           QStringLiteral("貼新聞到群組") + Q(group) + QStringLiteral("過程發生錯誤, 是否重貼?"));
    }
  } else {
    post(groups, QStringLiteral("貼新聞到群組過程發生錯誤, 是否重貼?"));
  }
  pnlNews->setVisible(false);
  posting_news_ = false;
  return unposted_groups_.empty();
}

Handover TfmMain::MessageInBoxes(bool mail_left, bool news_left) const {
  // Text the user chose to send as UTF-8 is kept so: Big5 would put "?"
  // in place of what it has no code for.
  Handover message;
  const bool utf8 = text_charset_ == TextCharset::Utf8;
  const auto lines_of = [&](QComboBox* box) {
    Lines lines;
    for (int i = 0; i < box->count(); ++i) lines.push_back(TextOut(box->itemText(i)));
    return lines;
  };
  if (mail_left) {
    message.recipients = lines_of(cbRecipient);
    message.cc = lines_of(cbCC);
  }
  if (news_left) message.news = lines_of(cbNews);
  if (utf8) {
    message.charset = "utf-8";
    for (const QString& line : memBody->toPlainText().split('\n')) message.body.push_back(line.toStdString());
  } else {
    message.body = BodyLines();
  }
  message.subject = TextOut(edSubject->text());
  for (int i = 0; i < cbAttach->count(); ++i) message.attachments.push_back(B5(cbAttach->itemText(i)));
  const bool handover_sender = first_ && !program_.handover_reply_address.empty();
  message.reply_address = handover_sender ? program_.handover_reply_address : program_.settings.reply_address;
  message.reply_name = first_ && !program_.handover_reply_name.empty() ? program_.handover_reply_name
                                                                       : program_.settings.reply_name;
  return message;
}

void TfmMain::KeepUnsentAndClose(bool mail_left, bool news_left) {
  // The boxes hold what did not go out: a part that went out was taken
  // from them, a partly delivered mail keeps those it did not reach.
  const Handover message = MessageInBoxes(mail_left, news_left);
  if (message.recipients.empty() && message.news.empty()) {
    CloseUnasked();
    return;
  }
  std::string why;
  const std::string folder = KeepMessage(message, &why);
  if (folder.empty()) {
    Tell(QStringLiteral("沒有寄出的郵件無法保存到 failed_mail (") + QString::fromLocal8Bit(why) +
             QStringLiteral("), 視窗不關閉。"),
         QStringLiteral("寄件中斷"), Icon::Error);
    close_requested_ = false;
    return;
  }
  // Kept anew: the kept message it came from is done with.
  if (RemoveKeptMessage(kept_from_)) kept_from_.clear();
  const QString shown = QFile::decodeName(QByteArray::fromStdString(folder));
  Tell(QStringLiteral("寄件中斷, 沒有寄出的郵件保存在\r\n") + shown +
           QStringLiteral("\r\n\r\n再寄出: postrel ") + shown + QStringLiteral("/handover.ini /send"),
       QStringLiteral("寄件中斷"), Icon::Information);
  close_requested_ = false;
  CloseUnasked();
}

void TfmMain::CloseUnasked() {
  close_unasked_ = true;
  close();
  close_unasked_ = false;
}

QString TfmMain::BoxesKey() const {
  // Everything a message is made of, each part apart.
  QStringList parts;
  for (QComboBox* box : {cbRecipient, cbCC, cbNews, cbAttach}) {
    for (int i = 0; i < box->count(); ++i) parts << box->itemText(i);
    parts << box->currentText() << QStringLiteral("\x1e");
  }
  parts << edSubject->text() << memBody->toPlainText();
  return parts.join(QChar(0x1f));
}

bool TfmMain::HasUnsentMessage() const {
  bool empty = edSubject->text().trimmed().isEmpty() && memBody->toPlainText().trimmed().isEmpty();
  for (QComboBox* box : {cbRecipient, cbCC, cbNews, cbAttach})
    empty = empty && box->count() == 0 && box->currentText().trimmed().isEmpty();
  return !empty && BoxesKey() != sent_boxes_;
}

bool TfmMain::KeepBoxesOnClose() {
  PrepareFields();
  std::string why;
  const std::string folder = KeepMessage(MessageInBoxes(true, true), &why);
  const QString title = QStringLiteral("郵件沒有寄出");
  if (folder.empty()) {
    Tell(QStringLiteral("郵件無法保存到 failed_mail 資料夾 (") + QString::fromLocal8Bit(why) +
             QStringLiteral("), 視窗不關閉。"),
         title, Icon::Error);
    return false;
  }
  if (RemoveKeptMessage(kept_from_)) kept_from_.clear();
  const QString shown = QFile::decodeName(QByteArray::fromStdString(folder));
  Tell(QStringLiteral("沒有寄出的郵件保存在\r\n") + shown + QStringLiteral("\r\n\r\n再開啟: postrel ") + shown +
           QStringLiteral("/handover.ini\r\n直接寄出: postrel ") + shown + QStringLiteral("/handover.ini /send"),
       title, Icon::Information);
  return true;
}

void TfmMain::SettleWindowMessage(bool whole, bool mail_left, bool news_left) {
  if (handover_uncleared_) {
    // The editor's hand-over this window read could not be cleared then:
    // its message must not come back in the next window.
    handover_uncleared_ = false;
    std::string why;
    const std::string record = RecordHandoverDone(program_.data_ini, handover_.digest, "sent from the window", &why);
    const QString ini = QFile::decodeName(QByteArray::fromStdString(platform::profile_path(program_.data_ini)));
    status_parts_ << (record.empty() ? QStringLiteral("資料設定檔 ") + ini +
                                           QStringLiteral(" 無法清除, 也無法記錄為已寄出 (") +
                                           QString::fromLocal8Bit(why) + QStringLiteral("): 再開啟會再載入這封郵件")
                                     : QStringLiteral("資料設定檔 ") + ini +
                                           QStringLiteral(" 無法清除, 已記錄為已寄出: ") +
                                           QString::fromStdString(record));
  }
  if (kept_from_.empty()) return;
  if (whole) {
    if (RemoveKeptMessage(kept_from_)) kept_from_.clear();
    return;
  }
  if (close_requested_) return;  // kept anew as the window closes
  // Part of it went: the kept folder would send that part again. What is
  // left is kept anew in its place.
  std::string why;
  const std::string folder = KeepMessage(MessageInBoxes(mail_left, news_left), &why);
  const QString old = QFile::decodeName(QByteArray::fromStdString(kept_from_));
  if (folder.empty()) {
    status_parts_ << QStringLiteral("沒有寄出的部分無法另存 (") + QString::fromLocal8Bit(why) +
                         QStringLiteral("); ") + old + QStringLiteral(" 仍是整封郵件");
    return;
  }
  RemoveKeptMessage(kept_from_);
  kept_from_ = folder;
  status_parts_ << QStringLiteral("沒有寄出的部分改存在 ") + QFile::decodeName(QByteArray::fromStdString(folder));
}

void TfmMain::FormShow() {
  if (!program_.cmd.send_mode) return;
  if (data_ini_check_.state != DataIniState::Ok) {
    Tell(DataIniProblem(), kInputError);
    QApplication::exit(program_.exit_code = 1);
    return;
  }
  // A hand-over that cannot be read whole sends nothing and stays.
  if (!handover_.unreadable.empty()) {
    for (const auto& [key, why] : handover_.unreadable)
      std::fprintf(stderr, "postrel: the hand-over's %s file cannot be read: %s\n", key.c_str(), why.c_str());
    std::fprintf(stderr, "postrel: nothing was sent; the hand-over %s is left as it was\n",
                 platform::profile_path(program_.data_ini).c_str());
    QApplication::exit(program_.exit_code = 1);
    return;
  }
  // Its message went out already: it is not sent again.
  if (handover_done_) {
    HandleHandoverDone();
    QApplication::exit(program_.exit_code);
    return;
  }
  // Every step that fails sets the exit status; the mail goes first, then
  // the news groups the hand-over names.
  program_.exit_code = 0;
  ChooseAction();
  const PartResult mail = action_choice_ != 1 ? MailPart() : PartResult::Sent;
  // A signal held since the mail went out ends the run before the news:
  // the article is kept to be posted again.
  const bool stopped_before_news = action_choice_ != 0 && Stopping();
  const PartResult news = action_choice_ == 0  ? PartResult::Sent
                          : stopped_before_news ? PartResult::Failed
                                                : NewsPart();
  const bool mail_sent = mail == PartResult::Sent, news_sent = news == PartResult::Sent;
  program_.exit_code = mail_sent && news_sent ? 0 : 1;
  const std::string disposed = DisposeOfHandover(mail_sent, news_sent);
  RemoveSpentKeptMessage(program_.data_ini);
  // A signal held since the server took a message ends the program now,
  // as it would have, once what was sent is noted; it is said.
  if (const int sig = platform::held_stopping_signal(); sig != 0 && held_signals_)
    std::fprintf(stderr, "postrel: stopped by signal %d (%s) after the server took the message; %s\n", sig,
                 strsignal(sig), disposed.c_str());
  ReleaseHeldSignals();
  QApplication::exit(program_.exit_code);
}

std::string TfmMain::RecordHandoverSent(const std::string& what, const std::string& why) {
  const std::string ini = platform::profile_path(program_.data_ini);
  std::string record_why;
  const std::string record = RecordHandoverDone(program_.data_ini, handover_.digest, what, &record_why);
  std::fprintf(stderr, "postrel: %s, but the hand-over %s could not be cleared (%s); ", what.c_str(), ini.c_str(),
               why.c_str());
  if (record.empty()) {
    std::fprintf(stderr,
                 "nor could it be recorded as sent (%s): running it again would send it again, so delete its "
                 "[postrel] keys by hand\n",
                 record_why.c_str());
    return what + "; the hand-over could not be cleared nor recorded as sent";
  }
  std::fprintf(stderr, "it is recorded as sent in %s, so that it is not sent again\n", record.c_str());
  return what + "; the hand-over is recorded as sent in " + record;
}

std::string TfmMain::DisposeOfHandover(bool mail_sent, bool news_sent) {
  const std::string ini = platform::profile_path(program_.data_ini);
  // The hand-over stays as it was until its message is sent or kept.
  if (mail_sent && news_sent) {
    std::string why;
    if (ConsumeHandoverKeys(program_.data_ini, &why)) {
      DeleteHandoverLists(handover_);
      return "the message was sent and the hand-over cleared";
    }
    program_.exit_code = kSentNotCleared;
    return RecordHandoverSent("the message was sent", why);
  }
  if (handover_.lists.empty()) return "the message was not sent; the hand-over is left as it was";
  Unsent unsent;
  unsent.mail = !mail_sent;
  unsent.news = !news_sent;
  // The server took the mail for some: it is kept for the others alone.
  if (!mail_sent && (!last_run.recipients.empty() || !last_run.cc.empty())) {
    std::set<std::string> refused;
    for (const auto& entry : last_run.refused) refused.insert(AddressKey(entry));
    for (const auto& entry : ItemsOf(cbRecipient))
      if (refused.count(AddressKey(entry))) unsent.to_entries.push_back(entry);
    for (const auto& entry : ItemsOf(cbCC))
      if (refused.count(AddressKey(entry))) unsent.cc_entries.push_back(entry);
    unsent.partly = !unsent.to_entries.empty() || !unsent.cc_entries.empty();
  }
  const auto joined = [](const std::vector<const Lines*>& lists) {
    std::string names;
    for (const Lines* list : lists)
      for (const auto& entry : *list) names += (names.empty() ? "" : ", ") + entry;
    return Q(names).toUtf8().toStdString();
  };
  // Whoever got it is named too: the report tells what happened whole.
  const bool some_went = !last_run.recipients.empty() || !last_run.cc.empty();
  if (some_went)
    std::fprintf(stderr, "postrel: the message went to: %s\n", joined({&last_run.recipients, &last_run.cc}).c_str());
  std::string why;
  const std::string folder = KeepFailedHandover(handover_, unsent, &why);
  if (folder.empty()) {
    // Nothing of it is lost: the hand-over and its lists are as they came,
    // to be sent again from there.
    std::fprintf(stderr,
                 "postrel: %s, and it could not be kept in failed_mail (%s); the hand-over "
                 "%s and its lists are left as they were%s:",
                 some_went ? "the message did not reach every recipient" : "the message was not sent", why.c_str(),
                 program_.data_ini.c_str(), some_went ? " (sent from there, it goes to everyone again)" : "");
    for (const auto& list : handover_.lists) std::fprintf(stderr, " %s", list.path.c_str());
    std::fprintf(stderr, "\n");
    return "the message was not sent; the hand-over is left as it was";
  }
  const char* what = unsent.partly ? "the message did not reach every recipient"
                     : action_choice_ != 2 || (!mail_sent && !news_sent) ? "the message was not sent"
                     : mail_sent ? "the mail went out, but the article was not posted"
                                 : "the article was posted, but the mail was not sent";
  const std::string kept = std::string(what) + "; it is kept in " + folder;
  if (!ConsumeHandoverKeys(program_.data_ini, &why)) {
    if (!mail_sent && !news_sent && !some_went) {
      // Nothing went: the hand-over, left whole, is the one copy.
      RemoveKeptMessage(folder);
      std::fprintf(stderr,
                   "postrel: the message was not sent; the hand-over %s is left as it was (it could not be cleared "
                   "to keep the message in failed_mail: %s)\n",
                   ini.c_str(), why.c_str());
      return "the message was not sent; the hand-over is left as it was";
    }
    // What went must not go again from the hand-over: it is recorded, and
    // the rest goes again from the kept folder.
    std::fprintf(stderr, "postrel: %s (send it again with: postrel %s/handover.ini /send)\n", kept.c_str(),
                 folder.c_str());
    return RecordHandoverSent(kept, why);
  }
  DeleteHandoverLists(handover_);
  if (unsent.partly) {
    std::fprintf(stderr,
                 "postrel: the message did not reach every recipient; for those it did not "
                 "reach (%s) it is kept in %s (send it again to them with: postrel "
                 "%s/handover.ini /send)\n",
                 joined({&last_run.refused}).c_str(), folder.c_str(), folder.c_str());
  } else {
    std::fprintf(stderr, "postrel: %s; it is kept in %s (send it again with: postrel %s/handover.ini /send)\n",
                 what, folder.c_str(), folder.c_str());
  }
  return kept;
}

void TfmMain::ApplySizeLimits() {
  const WindowLimits limits = SizeLimits(program_.cmd.send_mode);
  setMinimumSize(limits.min_track);
  if (program_.cmd.send_mode) setMaximumSize(limits.max_track);
  if (!isMaximized() || program_.cmd.send_mode) return;
  // Maximising gives the window its own size and place, not the screen's:
  // placed once the desktop has carried out the maximising (the desktop
  // would not keep a maximised window anywhere else).
  QTimer::singleShot(0, this, [this, limits] {
    if (!isMaximized()) return;
    in_maximised_place_ = true;
    setWindowState(windowState() & ~Qt::WindowMaximized);
    setGeometry(QRect(limits.max_position, limits.max_size));
  });
}

void TfmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // What the start has to tell stands over the window, once it is there.
  if (start_notes_.isEmpty()) return;
  QTimer::singleShot(0, this, [this, notes = start_notes_] {
    for (const QString& note : notes) Tell(note, kTitle, Icon::Warning);
  });
  start_notes_.clear();
}

void TfmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) ApplySizeLimits();
}

void TfmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Dragged, the window grows no larger than its largest tracking size;
  // only the maximised size may be larger.
  if (isMaximized() || program_.cmd.send_mode) return;
  const WindowLimits limits = SizeLimits(false);
  if (in_maximised_place_ && size() == limits.max_size) return;
  in_maximised_place_ = false;
  if (width() > limits.max_track.width() || height() > limits.max_track.height())
    resize(size().boundedTo(limits.max_track));
}

void TfmMain::closeEvent(QCloseEvent* event) {
  if (program_.debug_mode && !Ask(QStringLiteral("確定要關閉"), QStringLiteral("目前為偵錯模式"))) {
    event->ignore();
    return;
  }
  // Closed during a send, the window would vanish with the message on the
  // way: it asks, and stopping keeps what did not go out (RunAction).
  if (Busy()) {
    event->ignore();
    if (close_requested_) return;
    if (program_.questions->Ask(QStringLiteral("郵件正在寄出中。\r\n\r\n"
                                               "是: 中斷寄送, 沒有寄出的郵件保存到 failed_mail 資料夾後關閉視窗\r\n"
                                               "否: 繼續寄送"),
                                QStringLiteral("寄件中"), Buttons::YesNo, Icon::Question) == Answer::Yes) {
      close_requested_ = true;
      worker_->CancelJob();
    }
    return;
  }
  // A filled-in message that did not go out is never dropped unasked: it
  // is kept where failed sends are kept, or dropped on 否; Cancel, Esc or
  // a closed box keep the window.
  if (!close_unasked_ && !program_.cmd.send_mode && HasUnsentMessage()) {
    const Answer a = program_.questions->Ask(
        QStringLiteral("這封郵件還沒有寄出。\r\n\r\n"
                       "是: 保存到 failed_mail 資料夾 (以後可以再開啟或寄出), 然後關閉視窗\r\n"
                       "否: 不保存, 關閉視窗\r\n"
                       "取消: 回到郵件"),
        QStringLiteral("郵件沒有寄出"), Buttons::YesNoCancel, Icon::Question);
    if (a != Answer::Yes && a != Answer::No) {
      event->ignore();
      return;
    }
    if (a == Answer::Yes && !KeepBoxesOnClose()) {
      event->ignore();
      return;
    }
    sent_boxes_ = BoxesKey();  // kept or dropped: not asked about again
  }
  if (!first_) {
    hide();
    event->ignore();
    return;
  }
  // The further composers go with the first window: each is asked about
  // its own message first.
  for (TfmMain* other : findChildren<TfmMain*>(Qt::FindDirectChildrenOnly)) {
    if (!other->isVisible()) continue;
    other->close();
    if (other->isVisible()) {
      event->ignore();
      return;
    }
  }
  event->accept();
}

TfmMain* TfmMain::NewComposer() {
  // A window of its own, freed with the first window; closing it hides it.
  auto* w = new TfmMain(program_, false, this);
  w->move(pos() + QPoint(25, 25));
  w->show();
  return w;
}

void TfmMain::mnuNewMailClick() { NewComposer(); }

namespace {
Lines ReadChosenLines(Questions* questions, QWidget* parent) {
  const QString path = FileChooser::Choose(questions, parent);
  Lines lines;
  // A pipe, a device or a folder is never read (it might never end).
  if (std::string why; !path.isEmpty() && !ReadLines(AttachmentFile(path), lines, &why))
    questions->Ask(QStringLiteral("無法讀取 ") + QString::fromLocal8Bit(why), kTitle, Buttons::Ok, Icon::Error);
  return lines;
}
}  // namespace

void TfmMain::mnuImportRecipientsClick() {
  for (const auto& line : ReadChosenLines(program_.questions, this))
    if (!line.empty()) cbRecipient->addItem(Q(line));
  if (cbRecipient->count())
    cbRecipient->setEditText(cbRecipient->itemText(cbRecipient->count() - 1));
  chkKnowEach->setEnabled(cbRecipient->count() > 1);
}

void TfmMain::mnuImportGroupsClick() {
  for (const auto& line : ReadChosenLines(program_.questions, this))
    if (!line.empty()) cbNews->addItem(Q(line));
  if (cbNews->count()) cbNews->setEditText(cbNews->itemText(cbNews->count() - 1));
}

void TfmMain::mnuViewLogClick() {
  const std::string path = platform::profile_path(kMailLogName);
  const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
  const QString title = QStringLiteral("看發信紀錄");
  if (!std::filesystem::exists(path)) {
    Tell(QStringLiteral("還沒有發信紀錄 (") + shown + QStringLiteral(")"), title);
    return;
  }
  OpenWithDesktop(shown, QStringLiteral("無法開啟發信紀錄 ") + shown + QStringLiteral(": "), title);
}

void TfmMain::OpenWithDesktop(const QString& target, const QString& cannot, const QString& title) {
  // The desktop's opener (xdg-open) shows it; when there is none, or it
  // finds no program for it, the user hears why and what it was.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    Tell(cannot + QStringLiteral("找不到開啟檔案的程式 (xdg-open)"), title, Icon::Warning);
    return;
  }
  auto* run = new QProcess(this);
  connect(run, &QProcess::finished, this, [this, run, cannot, title](int code, QProcess::ExitStatus how) {
    run->deleteLater();
    if (how != QProcess::NormalExit || code != 0)
      Tell(cannot + QStringLiteral("系統沒有可以開啟它的程式 (xdg-open 結束碼 %1)").arg(code), title,
           Icon::Warning);
  });
  connect(run, &QProcess::errorOccurred, this, [this, run, cannot, title](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    run->deleteLater();
    Tell(cannot + run->errorString(), title, Icon::Warning);
  });
  run->start(opener, {target});
}

void TfmMain::WriteToMaker() {
  TfmMain* w = NewComposer();
  // To the maker alone, not also to the address Postrel was started with.
  w->cbRecipient->clear();
  w->cbRecipient->addItem(QString::fromLatin1(kMakerSupportAddress));
  w->cbRecipient->setEditText(w->cbRecipient->itemText(0));
}

void TfmMain::OpenMakerWebPage() {
  const QString address = QString::fromLatin1(kMakerWebAddress);
  OpenWithDesktop(address, QStringLiteral("無法開啟 ") + address + QStringLiteral(": "), kTitle);
}

void TfmMain::mnuClearLogClick() {
  // The log is emptied where it lies (the same file), never removed nor
  // replaced: kept elsewhere through a link, or under a second name (a hard
  // link), it is the user's file, and every name of it sees it empty.
  std::string why;
  const bool cleared = platform::empty_file_in_place(platform::profile_path(kMailLogName), &why);
  if (cleared)
    Tell(QStringLiteral("紀錄檔已經清除完畢!"), QStringLiteral("對話盒"));
  else
    Tell(QStringLiteral("紀錄檔無法清除! ") + QString::fromLocal8Bit(why), QStringLiteral("對話盒"));
}

void TfmMain::mnuSetSmtpClick() {
  if (program_.set_host) program_.set_host->ShowHostDialog(QStringLiteral("SMTP郵件"), true);
}
void TfmMain::mnuSetNntpClick() {
  if (program_.set_host) program_.set_host->ShowHostDialog(QStringLiteral("NNTP新聞"), true);
}
void TfmMain::mnuIdentityClick() {
  if (program_.sender) program_.sender->EditIdentities();
}

void TfmMain::mnuAboutClick() {
  if (program_.about) program_.about->exec();
  ApplyDebugMode();
}

void TfmMain::ApplyDebugMode() {
  const bool on = program_.debug_mode;
  lbDebug->setVisible(on);
  rgAction->setVisible(on);
  cbAttach->setVisible(on);
}

void TfmMain::btnUserClick() {
  ExpandBox(cbRecipient);
  if (program_.user_list) program_.user_list->Edit(cbRecipient, QStringLiteral("整理收件者名單"));
  chkKnowEach->setEnabled(cbRecipient->count() > 1);
}

void TfmMain::btnCCClick() {
  ExpandBox(cbCC);
  if (program_.user_list) program_.user_list->Edit(cbCC, QStringLiteral("整理副本抄收名單"));
}

void TfmMain::btnNewsClick() {
  const QString text = cbNews->currentText();
  if (!text.isEmpty()) {
    if (cbNews->findText(text, Qt::MatchExactly) < 0) cbNews->addItem(text);
    auto& groups = program_.settings.news_groups;
    if (std::find(groups.begin(), groups.end(), B5(text)) == groups.end())
      groups.push_back(B5(text));
  }
  if (program_.news_list) program_.news_list->Edit(cbNews);
}

void TfmMain::btnAttachClick() {
  ExpandBox(cbAttach);
  if (!program_.attach_list) return;
  program_.attach_list->Edit(cbAttach);
  // The view shows what the list holds now: an item for each file there,
  // hidden when it has none.
  lvAttach->clear();
  attachment_index.clear();
  for (int i = 0; i < cbAttach->count(); ++i)
    if (std::filesystem::exists(AttachmentFile(cbAttach->itemText(i)))) AddAttachmentItem(cbAttach->itemText(i));
  if (lvAttach->count() == 0) lvAttach->setVisible(false);
}

void TfmMain::mnuInsertFileClick() {
  const QString path = FileChooser::Choose(program_.questions, this);
  if (!path.isEmpty()) AddDroppedFile(path);
}

void TfmMain::mnuInsertTextClick() {
  for (const auto& line : ReadChosenLines(program_.questions, this)) memBody->appendPlainText(Q(line));
}

void TfmMain::ShowHelp(bool introduction) {
  memHelp->setPlainText(introduction ? HelpIntroduction() : HelpUsage());
  pnlHelp->setVisible(true);
  pnlHelp->raise();
}

}  // namespace postrel
