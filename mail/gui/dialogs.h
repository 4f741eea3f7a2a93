#pragma once
// The small dialogs behind the composer's lists and settings: the address
// book and recipient list editor, the add-contact dialog, the host dialog,
// the attachment list, the news-group editor and the posting mode.
#include <QDialog>

#include "program.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace postrel {

class TfmNewUser : public QDialog {
  Q_OBJECT
 public:
  TfmNewUser(Program& program, QWidget* parent = nullptr);
  QLineEdit* edName = nullptr;
  QLineEdit* edAddress = nullptr;
 public slots:
  void btnOKClick();
 signals:
  void ContactsChanged();

 private:
  Program& program_;
};

class TfmUserList : public QDialog {
  Q_OBJECT
 public:
  TfmUserList(Program& program, QWidget* parent = nullptr);
  // Copies box's list to the right, runs the dialog; 確定 writes it back.
  void Edit(QComboBox* box, const QString& title);
  void FillAddressBook();
  QListWidget* lbBook = nullptr;  // 通訊錄
  QListWidget* lbList = nullptr;  // 收件者名單
  QComboBox* target = nullptr;
 public slots:
  void btnAddClick();
  void btnOKClick();
  void DeleteContact();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Program& program_;
};

class TfmSetHost : public QDialog {
  Q_OBJECT
 public:
  TfmSetHost(Program& program, QWidget* parent = nullptr);
  // kind: "SMTP郵件" or "NNTP新聞"; put_current fills in the host in use.
  void ShowHostDialog(const QString& kind, bool put_current);
  QLabel* lblPrompt = nullptr;
  QLineEdit* edHost = nullptr;
 public slots:
  void btnOKClick();

 private:
  Program& program_;
};

class TfmAttachList : public QDialog {
  Q_OBJECT
 public:
  TfmAttachList(Program& program, QWidget* parent = nullptr);
  void Edit(QComboBox* box);
  bool AddPath(const QString& path);
  QListWidget* lbAttach = nullptr;
 public slots:
  void btnBrowseClick();
  void btnCloseClick();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Program& program_;
  QComboBox* target_ = nullptr;
};

class TfmNewsList2 : public QDialog {
  Q_OBJECT
 public:
  TfmNewsList2(Program& program, QWidget* parent = nullptr);
  void Edit(QComboBox* box);
  QListWidget* clbGroups = nullptr;
  QLineEdit* edGroup = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnAll = nullptr;
 public slots:
  void btnAddClick();
  void btnAllClick();
  void btnOKClick();

 private:
  Program& program_;
  QComboBox* target_ = nullptr;
};

class TfmSendType : public QDialog {
  Q_OBJECT
 public:
  TfmSendType(QWidget* parent = nullptr);
  int Mode() const;  // 0 all at once, 1 one group at a time
  QRadioButton* rbMode[2] = {};
};

}  // namespace postrel
