/*
 * Runs the replace dialog and the question asked at a found text, both modal, with plain functions
 * as entry points. The replace dialog edits the shared replace_history: its working entry fills
 * the widgets, and anchors and option letters are written back as they change, while the two texts
 * wait for confirm. The selected field tells whether the entry still stands as loaded (0 or more)
 * or was edited (-1), and filling_ keeps the dialog's own text changes from counting as edits. The
 * query dialog only turns a button or key into an answer code.
 */
#include "editor/qt/replace_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/search/replace_dialog_model.h"
#include "common/qt/dialog_keys.h"
#include "editor/qt/dialog_fields.h"

namespace {

// The position is the box number, so this must keep the order of box_names in the constructor: box
// 3 is captioned (E) and BOX_LETTERS[3] is 'E'.
constexpr char BOX_LETTERS[] = "*-MEWRQAD";

using dialog_fields::from_big5;
using dialog_fields::to_big5;

}  // namespace

ReplaceDialog::ReplaceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("QX_REPLACE_DIALOG");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("字串代換"));
  auto* layout = new QVBoxLayout(this);

  auto* texts = new QGridLayout;
  auto* old_label = new QLabel(QString::fromUtf8("舊字串"));
  old_label->setObjectName("1168");
  auto* new_label = new QLabel(QString::fromUtf8("新字串"));
  new_label->setObjectName("1167");
  old_text_ = dialog_fields::text_combo("1150");
  new_text_ = dialog_fields::text_combo("1156");
  texts->addWidget(old_label, 0, 0);
  texts->addWidget(old_text_, 0, 1);
  texts->addWidget(new_label, 1, 0);
  texts->addWidget(new_text_, 1, 1);
  layout->addLayout(texts);

  dialog_fields::add_anchor_row(layout, anchors_, 1151, this, [this](int i) { choose_anchor(i); });

  letters_ = dialog_fields::add_letters_row(layout, "代換選項", "1169", "1157", REPLACE_LETTER_LIMIT);

  const char* box_names[9] = {"連續代換(*)", "往上找(-)",  "代換標示區(M)",       "分辨大小寫(E)",   "完整字(W)",
                              "找到的放入.SEARCH(R)", "逐項詢問(Q)", "從頭代換(A)", "刪除找到的一行(D)"};
  dialog_fields::add_option_boxes(layout, boxes_, box_names, 9, 1158, this, [this](int i) { flip_box(i); });

  QPushButton* cancel = nullptr;
  QPushButton* ok = dialog_fields::add_ok_cancel_row(layout, &cancel);

  connect(ok, &QPushButton::clicked, this, &ReplaceDialog::confirm);
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
  // activated comes only from a choice by the user, so fill_replace_dialog can set the index
  // without coming back into choose_item.
  connect(old_text_, qOverload<int>(&QComboBox::activated), this, &ReplaceDialog::choose_item);
  connect(old_text_, &QComboBox::editTextChanged, this, [this] { edited(); });
  // Picking a new text from its list leaves the old text alone, which allows a pair that no
  // history entry holds; it therefore counts as an edit.
  connect(new_text_, qOverload<int>(&QComboBox::activated), this, [this] { edited(); });
  connect(new_text_, &QComboBox::editTextChanged, this, [this] { edited(); });
  // textEdited is silent on setText, unlike editTextChanged above, so this connection needs no
  // filling_ guard.
  connect(letters_, &QLineEdit::textEdited, this, &ReplaceDialog::letters_typed);

  // Opening: both lists in ring order, a one-line mark as the old text.
  open_replace_dialog_model();
  // The first item added to an empty combo box becomes current and changes its edit text, which
  // would reach edited().
  filling_ = true;
  for (const ReplaceHistoryEntry& entry : replace_history_in_order()) {
    old_text_->addItem(from_big5(entry.old_text));
    new_text_->addItem(from_big5(entry.new_text));
  }
  filling_ = false;
  fill_replace_dialog();
  // From here the proposal counts as unedited; the first change makes this -1, and confirm then
  // reads the widgets.
  replace_history.selected = 0;
  // The proposed text is selected, so what the user types replaces it.
  old_text_->setFocus();
  old_text_->lineEdit()->selectAll();
}

void ReplaceDialog::edited() {
  if (!filling_) replace_history.selected = -1;
}

// Copies the working entry to the widgets. It sets and clears filling_ itself, and the flag does
// not nest: a caller that had set it finds it false afterwards.
void ReplaceDialog::fill_replace_dialog() {
  filling_ = true;
  const ReplaceHistoryEntry& w = replace_history.working;
  if (replace_history.selected >= 0 && replace_history.selected < old_text_->count()) {
    old_text_->setCurrentIndex(replace_history.selected);
    new_text_->setCurrentIndex(replace_history.selected);
  }
  // Has to follow setCurrentIndex, which puts the list item's text in the edit field; the working
  // texts are the ones to show.
  old_text_->setEditText(from_big5(w.old_text));
  new_text_->setEditText(from_big5(w.new_text));
  // A stored choice outside 0 to 4 shows as the first anchor: 7 gives 0, and so does -1.
  const int choice = w.anchor_choice >= 0 && w.anchor_choice < 5 ? w.anchor_choice : 0;
  anchors_[choice]->setChecked(true);
  // Anchor 4 takes no typed old text, so the field is closed for it.
  old_text_->setEnabled(choice != 4);
  const QString letters = from_big5(filter_replace_letters(w.option_letters));
  letters_->setText(letters);
  check_replace_option_boxes(letters);
  filling_ = false;
}

void ReplaceDialog::check_replace_option_boxes(const QString& letters) {
  dialog_fields::check_option_boxes(boxes_, BOX_LETTERS, letters);
}

// The model goes first, because the fill reads the working entry and the selected index.
void ReplaceDialog::choose_item(int index) {
  choose_replace_history_item(index);
  fill_replace_dialog();
}

// Stores the anchor at once and marks the entry as edited, even while filling_ is set.
void ReplaceDialog::choose_anchor(int choice) {
  replace_history.working.anchor_choice = choice;
  dialog_fields::show_anchor_choice(anchors_[choice], old_text_, choice, filling_);
  replace_history.selected = -1;
}

void ReplaceDialog::flip_box(int i) {
  // The box has flipped already: checked now means it was not before.
  dialog_fields::flip_option_letter(replace_history.working.option_letters, BOX_LETTERS[i], boxes_[i]->isChecked(),
                                    REPLACE_LETTER_LIMIT, letters_);
  replace_history.selected = -1;
}

// Only the letters that pass the filter are kept, in the field, in the working entry and in the
// boxes alike.
void ReplaceDialog::letters_typed(const QString& text) {
  replace_history.selected = -1;
  const std::string kept = filter_replace_letters(to_big5(text));
  dialog_fields::show_kept_letters(letters_, text, kept);
  replace_history.working.option_letters = kept;
  check_replace_option_boxes(from_big5(kept));
}

// Enter walks from the old text to the new text to the letters, and confirms from there. With the
// focus elsewhere it does nothing here; it is not passed to QDialog, which would press a default
// button.
void ReplaceDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  QWidget* focus = focusWidget();
  if (focus == old_text_ || focus == old_text_->lineEdit()) {
    new_text_->setFocus();
  } else if (focus == new_text_ || focus == new_text_->lineEdit()) {
    letters_->setFocus();
    letters_->selectAll();
  } else if (focus == letters_) {
    confirm();
  }
}

// Reads texts and anchor from the widgets only after an edit; otherwise the working entry is used
// as loaded. Option letters are not read here, since letters_typed has stored them already. The
// working entry must be complete before confirm_replace_dialog runs.
void ReplaceDialog::confirm() {
  ReplaceHistoryEntry& w = replace_history.working;
  if (replace_history.selected == -1) {
    w.old_text = to_big5(old_text_->currentText());
    w.new_text = to_big5(new_text_->currentText());
    w.anchor_choice = dialog_fields::checked_anchor(anchors_, w.anchor_choice);
  }
  confirm_replace_dialog();
  done(1);
}

// Gives 1 when confirmed and 0 on cancel or Esc. The dialog is gone on return, so the caller finds
// the search in replace_history.
int show_qt_replace_dialog() {
  ReplaceDialog dialog(QApplication::activeWindow());
  return dialog.exec() == 1 ? 1 : 0;
}

ReplaceQueryDialog::ReplaceQueryDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("QX_REPLACE_QUERY");
  // Tab to "不要(N)" and Enter: No, as the button says; Enter elsewhere: Yes.
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("詢問代換對話窗"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromUtf8("是否要代換？")));
  auto* buttons = new QHBoxLayout;
  struct Button {
    const char* id;
    const char* caption;
    int answer;
  };
  const Button list[4] = {{"1099", "要(&Y)", 'Y'},
                          {"1100", "不要(&N)", 'N'},
                          {"1097", "以下全部代換(&A)", 'A'},
                          {"1098", "中斷(ESC)", 0}};
  for (const Button& b : list) {
    auto* button = new QPushButton(QString::fromUtf8(b.caption));
    button->setObjectName(b.id);
    button->setAutoDefault(false);
    // Copied for the lambda, which runs on a click, after the constructor's list is gone.
    const int answer = b.answer;
    connect(button, &QPushButton::clicked, this, [this, answer] { give(answer); });
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
}

// The dialog result separates only an answer from a break: 'Y', 'N' and 'A' all end with 1, and 0
// ends with 0.
void ReplaceQueryDialog::give(int answer) {
  answer_ = answer;
  done(answer != 0 ? 1 : 0);
}

// Escape goes through give as well, so that answer_ is set to 0 and not left as it was by
// QDialog's own reject.
void ReplaceQueryDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Y: give('Y'); return;
    case Qt::Key_N: give('N'); return;
    case Qt::Key_A: give('A'); return;
    case Qt::Key_Escape: give(0); return;
    default: QDialog::keyPressEvent(event);
  }
}

// The result of exec is not used because yes and no both give 1; answer() tells them apart.
int show_qt_replace_query() {
  ReplaceQueryDialog dialog(QApplication::activeWindow());
  dialog.exec();
  return dialog.answer();
}
