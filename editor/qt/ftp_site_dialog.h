#pragma once
// The site dialog "登入遠端電腦（FTP）" (QX_FTP_DIALOG) of [login]: the saved
// sites, their fields, and connect, close, save and delete. The site list
// and what each button does live in the engine (network/ftp_sites); this is
// only the window. A stored password is never shown in clear.
#include <QDialog>

#include "editor/network/ftp_sites.h"

class QCheckBox;
class QLineEdit;
class QListWidget;

class FtpSiteDialog : public QDialog {
 public:
  explicit FtpSiteDialog(QWidget* parent = nullptr);

  void connect_site();   // 1 "連線"
  void close_dialog();   // 2 "關閉"
  void save_site();      // 3 "儲存"
  void delete_site();    // 4 "刪除"
  void anonymous_changed(bool on);  // 1227 "一般使用者"

 private:
  void fill_list(int select);
  void show_site(int row);
  FtpSite site_from_fields() const;
  int selected() const;  // 1-based, 0 when none

  QListWidget* list_ = nullptr;   // 1240
  QLineEdit* name_ = nullptr;     // 1225
  QLineEdit* url_ = nullptr;      // 1226
  QLineEdit* user_ = nullptr;     // 1147
  QLineEdit* password_ = nullptr; // 1148
  QLineEdit* port_ = nullptr;     // 1150
  QLineEdit* timeout_ = nullptr;  // 1151
  QLineEdit* path_ = nullptr;     // 1149
  QCheckBox* anonymous_ = nullptr;
};

// Shows the dialog modally; installed as show_ftp_site_dialog.
int show_qt_ftp_site_dialog();
