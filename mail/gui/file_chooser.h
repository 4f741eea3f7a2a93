#pragma once
// The file chooser of the composer's file commands (插入 > 附加檔案 and
// 文字檔, the two imports, the attachment list's arrow). It lists a folder
// by the bytes of its names, so that a file named in Big5 bytes (as older
// systems and archives leave them) is listed and chosen like any other:
// such a name is shown through the Big5 and Unicode pair, and
// AttachmentFile turns what is shown back into the name on disk.
#include <QDialog>
#include <string>

#include "questions.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace postrel {

class FileChooser : public QDialog {
  Q_OBJECT

 public:
  explicit FileChooser(Questions* questions, QWidget* parent = nullptr);

  // Runs a chooser: the file chosen as the window shows it, empty when
  // none was.
  static QString Choose(Questions* questions, QWidget* parent);

  QLineEdit* edFolder = nullptr;  // the folder shown; Enter goes there
  QListWidget* lbFiles = nullptr;
  QComboBox* cbFilter = nullptr;  // 文件檔(*.txt), 所有檔(*.*)
  QLineEdit* edName = nullptr;    // 檔名: a name in the folder, or a whole path
  QString Chosen() const { return chosen_; }
  // Lists a folder (its name as the system has it).
  void ShowFolder(const std::string& system_folder);

 public slots:
  // 確定, and Enter wherever the focus is.
  void btnOKClick();

 private:
  void Activate(QListWidgetItem* item);
  void Refill();

  Questions* questions_;
  std::string folder_;
  QString chosen_;
};

}  // namespace postrel
