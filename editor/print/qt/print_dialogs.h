#pragma once
// The windows of printing: the print dialog QX_PRINT_DIALOG, the print
// setup QX_PRINT_SETUP and the font mapping dialog QX_FONTDLG. What they
// hold and do lives in the engine (editor/print); these only show it.
#include <QDialog>
#include <string>

#include "editor/print/print_setup.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class PrintDialog : public QDialog {
 public:
  explicit PrintDialog(QWidget* parent = nullptr);
  // The buttons, as clicking them does.
  void print_or_preview(bool print);
  void open_setup();
  // "取消(&C)", Esc and closing the window: a print that was to close the
  // document closes it now.
  void reject() override;
  // Shown again: the lists and the file box as the command left them.
  void refresh();

 private:
  void fill_settings();
  void fill_file_box();
  void show_setting_printer();
  void store();
  void browse();
  void add_setting(bool rename);
  void delete_setting();
  void range_chosen(int which);

  QComboBox* printers_ = nullptr;  // 1104
  QComboBox* files_ = nullptr;     // 1243
  QLineEdit* copies_ = nullptr;    // 1047
  QRadioButton* range_[3] = {};    // 1038 all, 1039 pages, 1043 mark
  QLineEdit* from_ = nullptr;      // 1040
  QLineEdit* to_ = nullptr;        // 1042
  QComboBox* settings_ = nullptr;  // 1084
  QPushButton* preview_ = nullptr; // 1044
};

class PrintSetupDialog : public QDialog {
 public:
  PrintSetupDialog(const std::string& printer_entry, QWidget* parent = nullptr);
  // "確定": the form is saved; false when a value could not be stored.
  bool confirm();
  void follow_document();    // 1083
  void read_document();      // 1086
  void choose_format(const std::string& format);
  const PrintSetupForm& form() const { return form_; }

 private:
  void fill();
  void collect();
  void paper_chosen(int which);
  void enable_number_fields();

  std::string printer_entry_;
  PrintSetupForm form_;
  QRadioButton* paper_[4] = {};   // 1148 system, 1147 half sheet, 1149 cheque, 1150 own size
  QComboBox* papers_ = nullptr;   // 1060
  QLineEdit* width_ = nullptr;    // 1110
  QLineEdit* height_ = nullptr;   // 1107
  QLineEdit* margins_[4] = {};    // 1050 top, 1056 bottom, 1049 left, 1057 right
  QCheckBox* number_ = nullptr;   // 1055
  QComboBox* number_position_ = nullptr, *number_style_ = nullptr, *number_size_ = nullptr, *number_font_ = nullptr;
  QLineEdit* number_before_ = nullptr, *number_after_ = nullptr;
  QRadioButton* orientation_[4] = {};  // 1255 VV, 1058 VH, 1061 HV, 1063 HH
  QComboBox* font_ = nullptr, *size_ = nullptr, *line_spacing_ = nullptr, *char_spacing_ = nullptr;
  QRadioButton* format_[4] = {};  // 1251 WORD, 1252 DOS, 1253 PROGRAM, 1254 USER
  QComboBox* tray_ = nullptr, *frame_ = nullptr, *scale_ = nullptr;
  QCheckBox* title_ = nullptr;    // 1089
  QComboBox* title_font_ = nullptr;  // 1066
};

class FontMapDialog : public QDialog {
 public:
  explicit FontMapDialog(QWidget* parent = nullptr);
  void remap();     // 3 "重新自動對應"
  void confirm();   // 1 "確定"
  QComboBox* letter_box(int row) const { return boxes_[row]; }

 private:
  QComboBox* boxes_[27] = {};  // 1100-1125, 1126 English
  bool remapped_ = false;
};

// The windows become the engine's print dialog, setup and font dialog.
void install_print_dialogs();
