/*
 * Builds three modal Qt windows and carries values between their widgets and the engine's
 * functions. Widget text is Unicode and the engine takes Big5, so texts pass through from_big5 on
 * the way in and to_big5 on the way out. In the settings window, add, delete and edit first copy
 * the combo box's text into its own model, then call the engine and act further only on success.
 * The two smaller windows close with 1 only when the engine accepts the input, so refused text
 * stays on screen.
 */
#include "editor/proof/qt/spell_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "editor/core/host.h"
#include "editor/proof/speller_binding.h"
#include "common/qt/big5_text.h"
#include "common/qt/dialog_keys.h"

namespace {

// Qt makes push buttons in a dialog auto-default, so a focused one would take over the default
// role; switching that off leaves it to the button ok_cancel_row picks.
QPushButton* button(const char* text, const char* id) {
  auto* b = new QPushButton(QString::fromUtf8(text));
  b->setObjectName(id);
  b->setAutoDefault(false);
  return b;
}

// "確定" (1, the default button) and "取消" (2) in a row.
QHBoxLayout* ok_cancel_row(QDialog* dialog, const std::function<void()>& ok) {
  auto* row = new QHBoxLayout;
  auto* yes = button("確定", "1");
  yes->setDefault(true);
  auto* no = button("取消", "2");
  row->addStretch(1);
  row->addWidget(yes);
  row->addWidget(no);
  QObject::connect(yes, &QPushButton::clicked, dialog, ok);
  QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
  return row;
}

// Null when no window of the application is active; the dialog then opens without a parent.
QWidget* active_window() { return QApplication::activeWindow(); }

}  // namespace

SpellSetupDialog::SpellSetupDialog(QWidget* parent) : QDialog(parent), model_(open_spell_setup()) {
  setObjectName("QX_SPELLSETUP");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("『Quorvel』設定對話窗"));
  auto* layout = new QVBoxLayout(this);

  auto* lists_box = new QGroupBox(QString::fromUtf8("分類詞庫"));
  auto* lists_layout = new QGridLayout(lists_box);
  lists_ = typed_combo_box();
  lists_->setObjectName("1111");
  lists_layout->addWidget(lists_, 0, 0, 1, 4);
  auto* add = button("新增", "1114");
  auto* remove = button("刪除", "1115");
  auto* edit = button("編輯", "1113");
  auto* suggestions = button("編輯建議詞", "1202");
  lists_layout->addWidget(add, 1, 0);
  lists_layout->addWidget(remove, 1, 1);
  lists_layout->addWidget(edit, 1, 2);
  lists_layout->addWidget(suggestions, 1, 3);
  layout->addWidget(lists_box);

  auto* show_box = new QGroupBox(QString::fromUtf8("顯示"));
  auto* show_layout = new QHBoxLayout(show_box);
  chinese_ = new QCheckBox(QString::fromUtf8("中文"));
  chinese_->setObjectName("1117");
  english_ = new QCheckBox(QString::fromUtf8("英文"));
  english_->setObjectName("1118");
  digit_ = new QCheckBox(QString::fromUtf8("數字"));
  digit_->setObjectName("1119");
  show_layout->addWidget(chinese_);
  show_layout->addWidget(english_);
  show_layout->addWidget(digit_);
  layout->addWidget(show_box);

  auto* log_row = new QHBoxLayout;
  log_ = new QCheckBox(QString::fromUtf8("產生記錄檔："));
  log_->setObjectName("1120");
  log_file_ = new QLineEdit;
  log_file_->setObjectName("1121");
  log_file_->setMaxLength(79);
  log_row->addWidget(log_);
  log_row->addWidget(log_file_, 1);
  layout->addLayout(log_row);

  auto* bottom = ok_cancel_row(this, [this] { confirm(); });
  auto* about = button("關於", "1127");
  // Index 0 lies before the stretch that ok_cancel_row put first, so this button sits at the far
  // left while the other two stay right.
  bottom->insertWidget(0, about);
  layout->addLayout(bottom);

  // The widgets are filled before the signals are connected: setChecked(true) on the log box would
  // otherwise run the toggled handler and pull the focus into the file name. So the field's
  // enabled state is set by hand here.
  fill_lists();
  chinese_->setChecked(model_.chinese);
  english_->setChecked(model_.english);
  digit_->setChecked(model_.digit);
  log_file_->setText(from_big5(model_.log_file));
  log_->setChecked(model_.log);
  log_file_->setEnabled(model_.log);

  connect(log_, &QCheckBox::toggled, this, [this](bool on) {
    log_file_->setEnabled(on);
    if (on) log_file_->setFocus();
  });
  connect(about, &QPushButton::clicked, this, [] { speller_about(); });
  connect(add, &QPushButton::clicked, this, [this] { add_list(); });
  connect(remove, &QPushButton::clicked, this, [this] { delete_list(); });
  connect(edit, &QPushButton::clicked, this, [this] { edit_list(); });
  connect(suggestions, &QPushButton::clicked, this, [this] { edit_suggestions(); });
}

void SpellSetupDialog::fill_lists() {
  lists_->clear();
  for (const std::string& name : model_.lists) lists_->addItem(from_big5(name));
  // Comes after the items, because the first item added to an empty combo box becomes current and
  // would replace the text.
  lists_->setEditText(from_big5(model_.selected));
}

void SpellSetupDialog::take_selection() { model_.selected = to_big5(lists_->currentText()); }

void SpellSetupDialog::add_list() {
  take_selection();
  // The dialog works on model_ by reference, so a new list is already in the model when exec
  // returns. Accepted is 1, the value its confirm passes to done.
  SpellAddDialog add(model_, this);
  if (add.exec() == QDialog::Accepted) fill_lists();
}

void SpellSetupDialog::delete_list() {
  take_selection();
  if (spell_setup_delete_list(model_)) fill_lists();
}

void SpellSetupDialog::edit_list() {
  take_selection();
  if (spell_setup_edit_list(model_)) editor_host().redraw_window();
}

void SpellSetupDialog::edit_suggestions() {
  // Closes with 0, the same result as Cancel, so changes to the check boxes are dropped. The
  // dialog object still exists for the next lines, as exec returns only after this handler.
  done(0);
  spell_setup_edit_suggestions();
  editor_host().redraw_window();
}

// Gathers the controls into the model before the engine sees it. The log file's name is taken even
// when logging is off and its field disabled.
void SpellSetupDialog::confirm() {
  take_selection();
  model_.chinese = chinese_->isChecked();
  model_.english = english_->isChecked();
  model_.digit = digit_->isChecked();
  model_.log = log_->isChecked();
  model_.log_file = to_big5(log_file_->text());
  spell_setup_confirm(model_);
  done(1);
}

// Keeps a reference, so the caller's model must outlive the dialog.
SpellAddDialog::SpellAddDialog(SpellSetupModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName("QX_SPELLADD");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("新增詞庫"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QString::fromUtf8("新詞庫名：")));
  name_ = new QLineEdit;
  name_->setObjectName("1139");
  name_->setMaxLength(29);
  row->addWidget(name_, 1);
  layout->addLayout(row);
  layout->addLayout(ok_cancel_row(this, [this] { confirm(); }));
  name_->setFocus();
}

void SpellAddDialog::confirm() {
  if (spell_setup_add_list(model_, to_big5(name_->text()))) done(1);
}

SugestDialog::SugestDialog(const std::string& wrong, const std::string& right, QWidget* parent) : QDialog(parent) {
  setObjectName("QX_SPELL_SUGEST");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("建議詞"));
  auto* layout = new QGridLayout(this);
  auto* wrong_label = new QLabel(QString::fromUtf8("錯誤詞："));
  wrong_label->setObjectName("1140");
  auto* right_label = new QLabel(QString::fromUtf8("正確詞："));
  right_label->setObjectName("1142");
  wrong_ = new QLineEdit(from_big5(wrong));
  wrong_->setObjectName("1141");
  right_ = new QLineEdit(from_big5(right));
  right_->setObjectName("1143");
  layout->addWidget(wrong_label, 0, 0);
  layout->addWidget(wrong_, 0, 1);
  layout->addWidget(right_label, 1, 0);
  layout->addWidget(right_, 1, 1);
  layout->addLayout(ok_cancel_row(this, [this] { confirm(); }), 2, 0, 1, 2);
  wrong_->setFocus();
}

void SugestDialog::confirm() {
  if (add_suggestion_pair(to_big5(wrong_->text()), to_big5(right_->text()))) done(1);
}

int show_qt_spell_setup_dialog() {
  SpellSetupDialog dialog(active_window());
  return dialog.exec() == 1 ? 1 : 0;
}

int show_qt_sugest_dialog(std::string& wrong, std::string& right) {
  SugestDialog dialog(wrong, right, active_window());
  const int result = dialog.exec() == 1 ? 1 : 0;
  // The texts are handed back after Cancel too; only the result tells the caller whether they were
  // accepted.
  wrong = to_big5(dialog.wrong()->text());
  right = to_big5(dialog.right()->text());
  return result;
}
