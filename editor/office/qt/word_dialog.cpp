/*
 * Shows the engine's WordDialogState as a modal dialog and hands the user's choices back to the
 * engine. The constructor fills the widgets from the state, enable_fields greys out what the
 * chosen direction does not use, and confirm copies the widgets back and lets word_dialog_confirm
 * decide whether the dialog may close. The dialog holds a reference to the caller's state, so that
 * state must outlive it and receives the fields even of a refused attempt. The engine gets here
 * through word_dialog_window, which install_word_dialog sets.
 */
#include "editor/office/qt/word_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/qt/big5_text.h"

namespace {

// A radio pair that excludes each other.
void pair(QWidget* owner, QRadioButton* a, QRadioButton* b) {
  // Radio buttons under one parent exclude each other by default, and all ten here have the dialog
  // as parent. Without a group per pair, choosing a paragraph mode would clear the direction. The
  // owner deletes the group.
  auto* group = new QButtonGroup(owner);
  group->addButton(a);
  group->addButton(b);
}

}  // namespace

WordDialog::WordDialog(WordDialogState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName("QX_OPENWORD_DIALOG");
  setWindowTitle(QString::fromUtf8("WORD檔/文字檔格式互轉"));
  const auto radio = [this](const char* text, int id) { return named(new QRadioButton(QString::fromUtf8(text), this), id); };
  to_word_ = radio("文字檔 > WORD檔", 1148);
  to_text_ = radio("WORD檔 > 文字檔", 1147);
  whole_ = radio("全檔(&F)", 1090);
  marked_ = radio("標示區(&M)", 1091);
  codes_ = radio("轉換倚天控制碼(&E)", 1094);
  text_only_ = radio("只轉文字(&T)", 1095);
  smart_ = radio("智慧分段(&P)", 1100);
  one_line_ = radio("一行一段(&L)", 1101);
  word_style_ = radio("WORD預設值(&W)", 1102);
  dos_style_ = radio("DOS倚天預設值(&D)", 1103);
  pair(this, to_word_, to_text_);
  pair(this, whole_, marked_);
  pair(this, codes_, text_only_);
  pair(this, smart_, one_line_);
  pair(this, word_style_, dos_style_);
  new_file_ = named(new QLineEdit(from_big5(state.new_file), this), 1124);
  word_file_ = named(new QLineEdit(from_big5(state.word_file), this), 1131);
  text_file_ = named(new QLineEdit(from_big5(state.text_file), this), 1133);
  open_after_ = named(new QCheckBox(QString::fromUtf8("轉換後開啟(&O)"), this), 1129);
  auto* browse_new = named(new QPushButton("...", this), 1202);
  auto* browse_word = named(new QPushButton("...", this), 1203);
  auto* browse_text = named(new QPushButton("...", this), 1205);
  auto* ok = named(new QPushButton(QString::fromUtf8("確定(&Y)"), this), 1);
  auto* cancel = named(new QPushButton(QString::fromUtf8("取消(&C)"), this), 2);
  ok->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  auto* direction = new QHBoxLayout;
  direction->addWidget(to_word_);
  direction->addWidget(to_text_);
  layout->addLayout(direction);
  auto* grid = new QGridLayout;
  grid->addWidget(whole_, 0, 0);
  grid->addWidget(marked_, 0, 1);
  grid->addWidget(codes_, 1, 0);
  grid->addWidget(text_only_, 1, 1);
  grid->addWidget(smart_, 2, 0);
  grid->addWidget(one_line_, 2, 1);
  grid->addWidget(word_style_, 3, 0);
  grid->addWidget(dos_style_, 3, 1);
  grid->addWidget(new_file_, 4, 0);
  grid->addWidget(browse_new, 4, 1);
  grid->addWidget(word_file_, 5, 0);
  grid->addWidget(browse_word, 5, 1);
  grid->addWidget(text_file_, 6, 0);
  grid->addWidget(browse_text, 6, 1);
  layout->addLayout(grid);
  layout->addWidget(open_after_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  (state.to_word ? to_word_ : to_text_)->setChecked(true);
  // The dialog opens on the whole file whatever state.marked_part holds; the marked part has to be
  // chosen anew each time.
  whole_->setChecked(true);
  marked_->setEnabled(state.mark_available);
  (state.convert_codes ? codes_ : text_only_)->setChecked(true);
  codes_->setEnabled(state.has_codes);
  text_only_->setEnabled(state.has_codes);
  (state.smart_paragraphs ? smart_ : one_line_)->setChecked(true);
  (state.word_style ? word_style_ : dos_style_)->setChecked(true);
  open_after_->setChecked(state.open_after);

  // Asks for a file name, starting from what the box holds. A cancelled file dialog gives an empty
  // string, and the box then keeps its text.
  const auto choose = [this](QLineEdit* box, bool save, const char* title, const char* filter) {
    const QString chosen = save ? QFileDialog::getSaveFileName(this, QString::fromUtf8(title), box->text(),
                                                               QString::fromUtf8(filter))
                                : QFileDialog::getOpenFileName(this, QString::fromUtf8(title), box->text(),
                                                               QString::fromUtf8(filter));
    if (!chosen.isEmpty()) box->setText(chosen);
  };
  // The handlers outlive the constructor, so they hold choose by value. The two targets use the
  // save dialog, as they may not exist yet; the Word source uses the open dialog.
  connect(browse_new, &QPushButton::clicked, this, [this, choose] { choose(new_file_, true, "新檔名", "WORD文件 (*.doc *.docx)"); });
  connect(browse_word, &QPushButton::clicked, this, [this, choose] { choose(word_file_, false, "Word檔名", "WORD文件 (*.doc *.docx)"); });
  connect(browse_text, &QPushButton::clicked, this, [this, choose] { choose(text_file_, true, "Txt檔名", "文字檔 (*.txt)"); });
  // Only the direction and the code choice affect what is enabled. One switch toggles both buttons
  // of a pair and so calls enable_fields twice, which gives the same result since it recomputes
  // everything.
  for (QRadioButton* r : {to_word_, to_text_, codes_, text_only_})
    connect(r, &QRadioButton::toggled, this, [this] { enable_fields(); });
  // Goes to confirm rather than straight to accept, so that a refused entry leaves the dialog
  // open.
  connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The buttons were checked before their signals were connected, so the first enabling has to be
  // done by hand.
  enable_fields();
}

void WordDialog::enable_fields() {
  const bool word = to_word_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{whole_, smart_, one_line_, new_file_})
    w->setEnabled(word);
  marked_->setEnabled(word && state_.mark_available);
  codes_->setEnabled(word && state_.has_codes);
  text_only_->setEnabled(word && state_.has_codes);
  // Converting the codes keeps the document's own format.
  const bool style = word && !(state_.has_codes && codes_->isChecked());
  // With codes in the document and their conversion chosen, both style buttons are off; choosing
  // text only turns them on. Without codes they are on for text to Word, even though the codes
  // button may still be checked.
  word_style_->setEnabled(style);
  dos_style_->setEnabled(style);
  word_file_->setEnabled(!word);
  text_file_->setEnabled(!word);
}

// Copies disabled fields too, so the engine must go by to_word to know which names count.
// mark_available and has_codes are input only and stay as they were.
void WordDialog::read_fields() {
  state_.to_word = to_word_->isChecked();
  state_.marked_part = marked_->isChecked();
  state_.convert_codes = codes_->isChecked();
  state_.smart_paragraphs = smart_->isChecked();
  state_.word_style = word_style_->isChecked();
  state_.open_after = open_after_->isChecked();
  state_.new_file = to_big5(new_file_->text());
  state_.word_file = to_big5(word_file_->text());
  state_.text_file = to_big5(text_file_->text());
}

void WordDialog::confirm() {
  read_fields();
  // The engine reads state_, not the widgets, so read_fields has to come first.
  const int r = word_dialog_confirm(state_);
  if (r < 0) return;
  // Stored before accept ends the exec loop, because run_word_dialog reads it right after.
  result_ = r;
  accept();
}

int run_word_dialog(WordDialogState& state) {
  WordDialog dialog(state, QApplication::activeWindow());
  // Cancel and closing the window both end as rejected and give -1, which no accepted dialog
  // returns, as confirm lets only 0 or more through.
  return dialog.exec() == QDialog::Accepted ? dialog.result_code() : -1;
}

void install_word_dialog() { word_dialog_window = run_word_dialog; }
