#pragma once
// QX_OPENWORD_DIALOG ("WORD檔/文字檔格式互轉"), the window of [worddialog]
// over the engine's WordDialogState; what "確定" does is the engine's.
#include <QDialog>

#include "editor/office/office_commands.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class WordDialog : public QDialog {
 public:
  explicit WordDialog(WordDialogState& state, QWidget* parent = nullptr);
  // The engine's answer to "確定" (0 or 1) once the dialog closed with it.
  int result_code() const { return result_; }
  void confirm();

 private:
  void read_fields();
  void enable_fields();
  WordDialogState& state_;
  QRadioButton *to_word_, *to_text_, *whole_, *marked_, *codes_, *text_only_, *smart_, *one_line_, *word_style_,
      *dos_style_;
  QLineEdit *new_file_, *word_file_, *text_file_;
  QCheckBox* open_after_;
  int result_ = -1;
};

int run_word_dialog(WordDialogState& state);
void install_word_dialog();
