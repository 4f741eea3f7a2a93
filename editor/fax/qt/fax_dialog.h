#pragma once
// QX_FAX_DIALOG ("Tarvex傳真系統"), the modeless window of [faxdialog] over
// the engine's fax_settings; its buttons are the engine's
// (fax_dialog_button).
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QHideEvent;
class QKeyEvent;

class FaxDialog : public QDialog {
 public:
  explicit FaxDialog(QWidget* parent = nullptr);
  // The fields from fax_settings, and back.
  void show_settings();
  void read_settings();
  // Runs a button as a click does.
  void press(int id);
  // "取消(&C)" and Esc hide the dialog, as it stands.
  void reject() override;

 protected:
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void enable_fields();
  QLineEdit *number_, *from_, *to_, *top_, *bottom_, *left_, *right_, *pre_code_;
  QButtonGroup *range_, *orientation_;
  QComboBox *resolution_, *frame_, *font_;
  QCheckBox *to_on_, *from_on_, *fax_on_, *tel_on_, *date_, *time_, *file_, *page_;
  QLineEdit *to_text_, *from_text_, *fax_text_, *tel_text_;
  QPushButton *view_log_, *delete_log_;
};

// The dialog of this editor (made by the first [faxdialog]), or null.
FaxDialog* fax_dialog();
void show_fax_dialog();
void install_fax_dialog();
