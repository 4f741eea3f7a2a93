#pragma once
// QX_DABRIX ("Excel 檔案轉成文字檔" / "Access 檔案轉成文字檔"), the window of
// [dabrixdialog] over the engine's DabrixDialog; listing, checks and the
// conversion are the engine's.
#include <QDialog>

#include "editor/dbimport/dabrix_link.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class DabrixWindow : public QDialog {
 public:
  explicit DabrixWindow(DabrixDialog& d, QWidget* parent = nullptr);
  QLineEdit* source() const { return source_; }
  // "確定" as a click does.
  void confirm();
  // The source field lost the focus (to anything but Cancel or its browse
  // button): the engine checks it and lists its tables.
  bool leave_source();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void read_fields();
  void show_fields();
  DabrixDialog& d_;
  QLineEdit *source_, *dest_;
  QComboBox* table_;
  QRadioButton *comma_, *tab_;
  QCheckBox *open_after_, *field_names_;
  bool checking_ = false;
};

int run_dabrix_dialog(DabrixDialog& d);
void install_dabrix_dialog();
