#pragma once
// TfmSender: the sender identities ([who am i] of postrel.ini), edited in
// the dialog and chosen before each send.
#include <QDialog>

#include "mail/app/identity.h"
#include "program.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace postrel {

class TfmSender : public QDialog {
  Q_OBJECT

 public:
  explicit TfmSender(Program& program, QWidget* parent = nullptr);

  // Settles the identity of the next send; false cancels the send.
  bool ChooseIdentity();
  // The identity in the fields (after ChooseIdentity: the one to use).
  Identity Chosen() const;
  // Opened from the Settings menu: for editing only.
  void EditIdentities();

  void LoadIdentities();
  void ShowIdentity(int i);
  bool SaveChanges(int mode);  // 0 save, 1 discard, 2 ask
  void DeleteIdentity(int i);
  // Writes the identity under its name, renamed from old_name (empty for a
  // new one); false, with the settings as they were, when it cannot.
  bool WriteIdentity(const std::string& old_name, const Identity& now);
  int Count() const { return static_cast<int>(identities_.size()); }
  // With no identity yet: makes the sender of [setup] replyEmail and
  // replyName the first one, and the default; false when there is none
  // (or it cannot be kept).
  bool AdoptSettingsSender();

  QLineEdit* edName = nullptr;
  QLineEdit* edReply = nullptr;
  QPlainTextEdit* memSign = nullptr;
  QComboBox* cbNames = nullptr;
  QCheckBox* chkDefault = nullptr;
  QCheckBox* chkAsk = nullptr;
  QWidget* rowOps = nullptr;
  QWidget* rowConfirm = nullptr;
  QWidget* rowChoice = nullptr;

 public slots:
  void btnAddClick();
  void btnEditClick();
  void btnDeleteClick();
  void btnSaveClick();
  void btnCancelClick();

 protected:
  void done(int r) override;

 private:
  void SetEditMode(bool edit);
  void ShowRow(QWidget* row);
  bool Changed() const;
  void TakeSnapshot();
  Lines SignatureLines() const;

  Program& program_;
  std::vector<Identity> identities_;
  std::string default_identity_;
  int default_index_ = -1;
  int current_ = 0;
  bool edit_mode_ = false;
  bool from_menu_ = false;
  Identity snapshot_;
  std::string renamed_;
};

}  // namespace postrel
