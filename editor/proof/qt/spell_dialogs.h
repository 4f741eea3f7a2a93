#pragma once
// The checker's dialogs as windows: the settings dialog "『Quorvel』設定對話窗"
// (QX_SPELLSETUP) with its new-list dialog "新增詞庫" (QX_SPELLADD), and the
// correction dialog "建議詞" (QX_SPELL_SUGEST). What they do lives in the
// engine (editor/proof/proof_dialogs); these are only the windows.
#include <QDialog>
#include <string>

#include "editor/proof/proof_dialogs.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class SpellSetupDialog : public QDialog {
 public:
  explicit SpellSetupDialog(QWidget* parent = nullptr);
  // The buttons' actions, as their clicks run them.
  void add_list();
  void delete_list();
  void edit_list();
  void edit_suggestions();
  void confirm();

  QComboBox* lists() const { return lists_; }

 private:
  void take_selection();
  void fill_lists();

  SpellSetupModel model_;
  QComboBox* lists_ = nullptr;     // 1111
  QCheckBox* chinese_ = nullptr;   // 1117
  QCheckBox* english_ = nullptr;   // 1118
  QCheckBox* digit_ = nullptr;     // 1119
  QCheckBox* log_ = nullptr;       // 1120
  QLineEdit* log_file_ = nullptr;  // 1121
};

// The new-list dialog: a name for a new user list.
class SpellAddDialog : public QDialog {
 public:
  SpellAddDialog(SpellSetupModel& model, QWidget* parent = nullptr);
  void confirm();
  QLineEdit* name() const { return name_; }

 private:
  SpellSetupModel& model_;
  QLineEdit* name_ = nullptr;  // 1139
};

class SugestDialog : public QDialog {
 public:
  SugestDialog(const std::string& wrong, const std::string& right, QWidget* parent = nullptr);
  void confirm();
  QLineEdit* wrong() const { return wrong_; }
  QLineEdit* right() const { return right_; }

 private:
  QLineEdit* wrong_ = nullptr;  // 1141
  QLineEdit* right_ = nullptr;  // 1143
};

// Modal over the active window; 1 for OK, 0 otherwise.
int show_qt_spell_setup_dialog();
int show_qt_sugest_dialog(std::string& wrong, std::string& right);
