#pragma once
// QX_FILELOG_DIALOG: the recent-files dialog of [recent file]. The rows and
// what each button does live in file_log (no window needed); this is the
// window over them.
#include <QDialog>
#include <string>
#include <vector>

class QListWidget;

class RecentFileDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int LIST_ID = 1089;

  explicit RecentFileDialog(const std::vector<std::string>& rows, QWidget* parent = nullptr);
  // The chosen row after OK or a double click; -1 after Cancel or Clear.
  int chosen_row() const { return chosen_; }
  QListWidget* list() const { return list_; }

 public slots:
  void choose();
  void clear_log();

 private:
  QListWidget* list_;
  int chosen_ = -1;
};

// The dialog run modally: what [recent file] installs as recent_file_dialog.
int run_recent_file_dialog(const std::vector<std::string>& rows);
// Installs run_recent_file_dialog for [recent file].
void install_recent_file_dialog();
