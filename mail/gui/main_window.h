#pragma once
// TfmMain: the composer window. Its send flow runs on the window's thread
// and hands each message to the worker, processing window events while the
// worker is busy.
#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <memory>
#include <optional>

#include "mail/app/done_record.h"
#include "mail/app/send_log.h"
#include "mail/core/debug_channel.h"
#include "mail/core/send_job.h"
#include "mail/core/wsockets.h"
#include "program.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QWidget;

namespace postrel {

class TMailThread;

// The window's size limits: the maximised size and place, and the smallest
// and largest size a user can drag it to; all 0 in an unattended run.
struct WindowLimits {
  QSize max_size;
  QPoint max_position;
  QSize min_track;
  QSize max_track;
};
WindowLimits SizeLimits(bool send_mode);

class TfmMain : public QMainWindow {
  Q_OBJECT

 public:
  // The first window of the program reads the hand-over; further composer
  // windows (first == false) start empty.
  TfmMain(Program& program, bool first, QWidget* parent = nullptr);
  ~TfmMain() override;

  // The debug list keeps at most this many lines: a large attachment must
  // not make it grow without end.
  static constexpr int kMaxDebugLines = 2000;

  QComboBox* cbRecipient = nullptr;
  QComboBox* cbCC = nullptr;
  QComboBox* cbNews = nullptr;
  QComboBox* cbAttach = nullptr;
  QLineEdit* edSubject = nullptr;
  QPlainTextEdit* memBody = nullptr;
  QListWidget* lvAttach = nullptr;
  QPushButton* btnSend = nullptr;
  // The list editors: 編輯收件者, 副本抄送編輯, 編輯新聞群組, 加入檔案附件.
  QPushButton* btnUser = nullptr;
  QPushButton* btnCC = nullptr;
  QPushButton* btnNews = nullptr;
  QPushButton* btnAttach = nullptr;
  QCheckBox* chkCloseAfter = nullptr;
  QCheckBox* chkKnowEach = nullptr;
  QLabel* pnlMail = nullptr;
  QLabel* pnlNews = nullptr;
  QListWidget* lbDebug = nullptr;
  QWidget* rgAction = nullptr;
  QRadioButton* rbAction[3] = {};
  QWidget* pnlHelp = nullptr;
  QTextEdit* memHelp = nullptr;
  QStringList attachment_index;

  // Box lists as the program's Big5 lines.
  static Lines ItemsOf(QComboBox* box);
  static void SetItems(QComboBox* box, const Lines& lines);
  // Splits the box's text at "," (or ";") and appends the new pieces.
  static void ExpandBox(QComboBox* box);

  void PrepareFields();
  bool AddressesValid();
  void ChooseAction();
  int ActionChoice() const;  // 0 mail, 1 news, 2 both
  bool ProbeHost(const std::string& host, std::uint16_t port);
  // The box text when ProbeHost failed: what (找不到SMTP主機 ...), the
  // server and why.
  QString HostNotFound(const QString& what, const std::string& host, std::uint16_t port) const;
  // The host and port of a [setup] host setting; false, after saying that
  // its port is unknown (under the title of the action), when it names one
  // that is neither a number nor a known service.
  bool HostAndPort(const std::string& setting, std::uint16_t standard, const QString& title,
                   std::string& host, std::uint16_t& port);
  bool DoSendMail();
  // Posts to the groups of the news box; true when every group took it.
  // The groups it did not reach are in UnpostedGroups().
  bool DoPostNews();
  const Lines& UnpostedGroups() const { return unposted_groups_; }
  // What became of one part (the mail or the news) of a send.
  enum class PartResult { Sent, Partly, Failed };
  // To the debug list and the local debug channel.
  void AddDebugLine(const std::string& big5);
  // To the local debug channel only (the window-creation markers).
  void SendDebugMarker(const std::string& text) { channel_.Send(text); }
  // Adds a path as a drop does; false when it is refused (a folder, or a
  // file that is no plain file: a pipe, a device).
  bool AddDroppedFile(const QString& path);
  // Files dropped on the window (also from other programs), the last first.
  void DropFiles(const QStringList& paths);
  void RemoveSelectedAttachments();
  int PostingMode() const;
  bool SendingMail() const { return sending_mail_; }
  // A send action (mail, news or both) is going on.
  bool Busy() const { return action_running_ || job_busy_; }

  // What the last mail run delivered, refused, and whether the log was written.
  MailLogEntry last_run;

 public slots:
  void btnSendClick();
  // File > 寄出 and the hidden MAIL and NEWS buttons: one part alone.
  void SendMailAction();
  void PostNewsAction();
  // WM_APPEND_ATTACHMENT (0x8003): the path comes from AppendAttach of the
  // INI the sender names (the editor's, which wrote it there), else of the
  // data INI.
  int WmAppendAttachment(const std::string& sender_ini = {});
  void FormShow();
  void mnuNewMailClick();
  void mnuImportRecipientsClick();
  void mnuImportGroupsClick();
  void mnuViewLogClick();
  void mnuClearLogClick();
  void mnuSetSmtpClick();
  void mnuSetNntpClick();
  void mnuIdentityClick();
  void mnuAboutClick();
  void btnUserClick();
  void btnCCClick();
  void btnNewsClick();
  void btnAttachClick();
  void mnuInsertFileClick();
  void mnuInsertTextClick();
  void ShowHelp(bool introduction);
  void UpdateWindow(bool busy, bool is_mail);
  void DebugLines(const std::vector<std::string>& lines);
  void JobFinished(const postrel::JobReport& report);
  void ApplyDebugMode();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 public:
  // A new composer window to the maker's support address (the menu, and
  // the address in the about box).
  void WriteToMaker();
  // The maker's web page in the desktop's browser.
  void OpenMakerWebPage();

 private:
  void FormCreate();
  // Hands target to the desktop's opener; a missing opener or one that
  // fails is told with `cannot` first.
  void OpenWithDesktop(const QString& target, const QString& cannot, const QString& title);
  void ApplySizeLimits();
  TfmMain* NewComposer();
  void ReadHandoverIntoBoxes();
  // Runs the mail (choice 0), the news (1) or both (2): the window closes
  // when every part went out and 寄出後關閉 is ticked; otherwise what went
  // out leaves the boxes and the rest stays for 寄出 again.
  void RunAction(int choice);
  PartResult MailPart();
  PartResult NewsPart();
  // Enables or disables the input while an action or a job runs.
  void ApplyBusy();
  // Characters of the text that Big5 has no code for: named to the user,
  // who sends as UTF-8 or goes back to edit (false). Asked once an action.
  bool ChooseTextCharset();
  // The window's text as the job carries it: Big5, or UTF-8 when chosen.
  std::string TextOut(const QString& text) const;
  std::string NameOut(const std::string& big5) const;
  // A close asked during a send ends here: what did not go out is kept in
  // failed_mail and the user is told where, then the window closes.
  void KeepUnsentAndClose(bool mail_left, bool news_left);
  // The message in the boxes as a kept message holds it: the recipients
  // and CC when mail_left, the groups when news_left, and the rest.
  Handover MessageInBoxes(bool mail_left, bool news_left) const;
  // Closes without the question about an unsent message (it went out, or
  // is kept already).
  void CloseUnasked();
  // Whether the boxes hold a message (anything typed or handed over) that
  // has not gone out as it stands.
  bool HasUnsentMessage() const;
  QString BoxesKey() const;
  // Keeps the boxes' message in failed_mail and says where; false (the
  // window stays) when it could not be kept.
  bool KeepBoxesOnClose();
  // What is wrong with the data INI named (empty when nothing is).
  QString DataIniProblem() const;
  // After an unattended run: the hand-over's lists go once everything went
  // out; otherwise they are kept and the error stream says where. Returns
  // what became of the hand-over, in a few words.
  std::string DisposeOfHandover(bool mail_sent, bool news_sent);
  // The hand-over's message went out (what says how far) but its keys
  // could not be deleted (why): it is recorded as done, so that no later
  // run sends it again, and the error stream says so. What became of it.
  std::string RecordHandoverSent(const std::string& what, const std::string& why);
  // A hand-over recorded as done comes again: it is not sent again; it is
  // cleared now where it can be.
  void HandleHandoverDone();
  // In a window: the message went out, whole or in part. The kept message
  // it was opened from goes (what is left is kept anew first), and a
  // hand-over that could not be cleared is recorded as done.
  void SettleWindowMessage(bool whole, bool mail_left, bool news_left);
  // Says why the path is no attachment (AttachmentRefusal), naming it.
  void RefuseAttachment(const QString& path, const QString& why);
  // A signal that would end the program came while a message the server
  // took is being noted: what is left is cut short, and no box is shown.
  static bool Stopping();
  // Lets a signal held since a message's end go on (in a window: before a
  // box, which would keep it waiting for the user).
  void ReleaseHeldSignals() { held_signals_.reset(); }
  void AddAttachmentItem(const QString& path);
  // Runs one job and waits, processing events, for its report.
  JobReport RunJob(const MailJob& job);
  MailJob BaseJob(bool mail) const;
  Lines BodyLines() const;
  bool CheckSendError(const QString& text, const QString& title);
  void AppendDebugList(const std::string& big5);
  void SetStatus(const QString& text);
  // Attachments a job left out: into the send log, the status bar and, in
  // unattended runs, the error stream.
  void NoteSkipped(const JobReport& report);
  // A message the server took, whose goodbye went wrong: said, not failed.
  void NoteAfterSent(const JobReport& report);
  bool Ask(const QString& text, const QString& title);  // Yes/No, true for Yes
  void Tell(const QString& text, const QString& title, Icon icon = Icon::None);

  Program& program_;
  bool first_;
  // Set when maximising put the window at its maximised size and place.
  bool in_maximised_place_ = false;
  std::unique_ptr<TMailThread> worker_;
  TTCPClient probe_;
  LocalDebugChannel channel_;
  bool sending_mail_ = false;
  bool posting_news_ = false;
  bool action_running_ = false;
  bool job_busy_ = false;
  // Set when the user chose to close the window during a send.
  bool close_requested_ = false;
  bool close_unasked_ = false;
  // The boxes as they stood when their message last went out whole.
  QString sent_boxes_;
  enum class TextCharset { Undecided, Big5, Utf8, Refused };
  TextCharset text_charset_ = TextCharset::Undecided;
  Lines unposted_groups_;
  QStringList status_parts_;
  DataIniCheck data_ini_check_;
  int action_choice_ = 0;
  bool job_done_ = false;
  JobReport job_report_;
  // The hand-over an unattended run sends; its lists live until it is done.
  Handover handover_;
  // The record that the hand-over's message went out already.
  std::optional<DoneRecord> handover_done_;
  // A window's hand-over whose keys could not be deleted when it was read,
  // and why: sent from the window, it is recorded as done.
  bool handover_uncleared_ = false;
  std::string handover_clear_why_;
  // The kept message (failed_mail/...) the window's message came from: it
  // goes when the message is sent or kept anew, never before.
  std::string kept_from_;
  // The stopping signals held since the end of a message the server took
  // (JobReport::signals_held), until what was sent is noted.
  std::shared_ptr<platform::StoppingSignalsHeld> held_signals_;
  // The hand-over's text as the body box held it when it was put there.
  QString handover_body_shown_;
  // What reading the hand-over has to tell in a box, once the window shows.
  QStringList start_notes_;
};

}  // namespace postrel
