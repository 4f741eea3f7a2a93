#pragma once
// The search dialog "字串搜尋" (QX_SEARCH_DIALOG): the search text with its
// history, the anchor choice, the option letters and their boxes, and the
// multi-file pattern. What it remembers and what confirming does live in
// the engine (document/search_dialog_model); this is only the window.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QKeyEvent;

class SearchDialog : public QDialog {
 public:
  explicit SearchDialog(QWidget* parent = nullptr);

  // Confirms as the button "確定" does: ends the dialog with 1.
  void confirm();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void fill_search_dialog();
  void check_search_option_boxes(const QString& letters);
  void set_multi_file(bool on, bool focus);
  void choose_item(int index);
  void choose_anchor(int choice);
  void flip_box(int i);
  void letters_typed(const QString& text);
  void edited();

  QComboBox* text_ = nullptr;         // 1145
  QRadioButton* anchors_[5] = {};     // 1130-1134
  QLineEdit* letters_ = nullptr;      // 1135
  QCheckBox* boxes_[7] = {};          // 1136-1142: * - M E W R A
  QCheckBox* multi_ = nullptr;        // 1143
  QLineEdit* pattern_ = nullptr;      // 1144
  QCheckBox* subfolders_ = nullptr;   // 1147
  bool filling_ = false;
};

// Shows the dialog modally over the active window: 1 confirmed, 0 cancelled.
int show_qt_search_dialog();
