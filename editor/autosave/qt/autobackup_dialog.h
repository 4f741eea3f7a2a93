#pragma once
// QX_AUTOBACKUP, the dialog of [autobackupdlg]. What each button does is the
// engine's (autobackup_dialog_press); this is the window over it.
#include <QDialog>
#include <functional>

#include "editor/autosave/auto_backup.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;

class AutoBackupDialog : public QDialog {
  Q_OBJECT
 public:
  AutoBackupDialog(const AutoBackupChoice& initial,
                   std::function<int(const AutoBackupChoice&, int button)> on_press, QWidget* parent = nullptr);
  AutoBackupChoice choice() const;
  QButtonGroup* types() const { return types_; }
  QLineEdit* folder() const { return folder_; }
  QLineEdit* limit() const { return limit_; }
  // Runs a button's action (OK 1, Cancel 2, 1235, 1236).
  void press(int button);

 private:
  void enable_folder_controls();
  std::function<int(const AutoBackupChoice&, int)> press_;
  QButtonGroup* types_;
  QLineEdit* folder_;
  QLineEdit* limit_;
  QList<QWidget*> folder_controls_;
};

int run_autobackup_dialog(const AutoBackupChoice& initial,
                          const std::function<int(const AutoBackupChoice&, int button)>& press);
void install_autobackup_dialog();
