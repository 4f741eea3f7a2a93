#pragma once
// The replace dialog "字串代換" (QX_REPLACE_DIALOG): the old and new texts
// with their history, the anchor choice, the option letters and their
// boxes. What it remembers and what confirming does live in the engine
// (document/replace_dialog_model); this is only the window.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QKeyEvent;

class ReplaceDialog : public QDialog {
 public:
  explicit ReplaceDialog(QWidget* parent = nullptr);

  // Confirms as the button "確定" does: ends the dialog with 1.
  void confirm();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void fill_replace_dialog();
  void check_replace_option_boxes(const QString& letters);
  void choose_item(int index);
  void choose_anchor(int choice);
  void flip_box(int i);
  void letters_typed(const QString& text);
  void edited();

  QComboBox* old_text_ = nullptr;   // 1150
  QComboBox* new_text_ = nullptr;   // 1156
  QRadioButton* anchors_[5] = {};   // 1151-1155
  QLineEdit* letters_ = nullptr;    // 1157
  QCheckBox* boxes_[9] = {};        // 1158-1166: * - M E W R Q A D
  bool filling_ = false;
};

// Shows the dialog modally over the active window: 1 confirmed, 0 cancelled.
int show_qt_replace_dialog();

// The query "詢問代換對話窗" (QX_REPLACE_QUERY): 'Y', 'N', 'A', or 0 to stop.
class ReplaceQueryDialog : public QDialog {
 public:
  explicit ReplaceQueryDialog(QWidget* parent = nullptr);
  int answer() const { return answer_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void give(int answer);
  int answer_ = 0;
};

// Shows the query modally over the active window; a dialog that cannot be
// shown counts as 0.
int show_qt_replace_query();
