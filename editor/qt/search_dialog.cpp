/*
 * Builds the search window and carries its state to and from the shared search_history. Opening
 * fills the widgets from the working entry; after that the anchor choice and option letters are
 * written to that entry as they change, while the search text and file pattern stay in their
 * widgets until confirm() reads them. The link between the two is search_history.selected: -1
 * means the user has changed something, and just then does confirm() collect the widgets. filling_
 * keeps the code's own changes to the search text from counting as the user's.
 */
#include "editor/qt/search_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/search/search_dialog_model.h"
#include "common/qt/dialog_keys.h"
#include "editor/qt/dialog_fields.h"

namespace {

// Indexed like boxes_ and the box captions in the constructor, so the three must keep the same
// order: index 3 is E in each.
constexpr char BOX_LETTERS[] = "*-MEWRA";

using dialog_fields::from_big5;
using dialog_fields::to_big5;

}  // namespace

SearchDialog::SearchDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("QX_SEARCH_DIALOG");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("字串搜尋"));
  auto* layout = new QVBoxLayout(this);

  auto* text_row = new QHBoxLayout;
  auto* text_label = new QLabel(QString::fromUtf8("搜尋字串"));
  text_label->setObjectName("1148");
  text_ = dialog_fields::text_combo("1145");
  text_row->addWidget(text_label);
  text_row->addWidget(text_, 1);
  layout->addLayout(text_row);

  dialog_fields::add_anchor_row(layout, anchors_, 1130, this, [this](int i) { choose_anchor(i); });

  letters_ = dialog_fields::add_letters_row(layout, "搜尋選項", "1149", "1135", SEARCH_LETTER_LIMIT);

  const char* box_names[7] = {"連續搜尋(*)", "往上找(-)", "搜尋標示區(M)", "分辨大小寫(E)",
                              "完整字(W)", "找到的放入.SEARCH(R)", "從頭搜尋(A)"};
  dialog_fields::add_option_boxes(layout, boxes_, box_names, 7, 1136, this, [this](int i) { flip_box(i); });

  auto* files_row = new QHBoxLayout;
  multi_ = new QCheckBox(QString::fromUtf8("多檔搜尋(<)"));
  multi_->setObjectName("1143");
  pattern_ = new QLineEdit;
  pattern_->setObjectName("1144");
  subfolders_ = new QCheckBox(QString::fromUtf8("子目錄"));
  subfolders_->setObjectName("1147");
  files_row->addWidget(multi_);
  files_row->addWidget(pattern_, 1);
  files_row->addWidget(subfolders_);
  layout->addLayout(files_row);

  QPushButton* cancel = nullptr;
  QPushButton* ok = dialog_fields::add_ok_cancel_row(layout, &cancel);

  connect(ok, &QPushButton::clicked, this, &SearchDialog::confirm);
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
  // These signals differ in what sets them off. activated, clicked and textEdited come from the
  // user alone, so setText() or setChecked() in the slots cannot loop back; editTextChanged also
  // follows changes made by code, which is why edited() tests filling_.
  connect(text_, qOverload<int>(&QComboBox::activated), this, &SearchDialog::choose_item);
  connect(text_, &QComboBox::editTextChanged, this, [this] { edited(); });
  connect(letters_, &QLineEdit::textEdited, this, &SearchDialog::letters_typed);
  connect(multi_, &QCheckBox::clicked, this, [this](bool on) {
    set_multi_file(on, true);
    edited();
  });
  connect(pattern_, &QLineEdit::textEdited, this, [this] { edited(); });
  connect(subfolders_, &QCheckBox::clicked, this, [this] { pattern_->setFocus(); });

  // Opening: the history in ring order, a one-line mark as the text.
  open_search_dialog_model();
  // Adding the first item to an empty editable combo box also changes its edit text, which would
  // otherwise count as an edit.
  filling_ = true;
  for (const SearchHistoryEntry& entry : search_history_in_order()) text_->addItem(from_big5(entry.search_text));
  filling_ = false;
  fill_search_dialog();
  // Set after the fill, so that confirming an untouched dialog takes the working entry as it
  // stands.
  search_history.selected = 0;
  // The proposed text is selected, so what the user types replaces it.
  text_->setFocus();
  text_->lineEdit()->selectAll();
}

void SearchDialog::edited() {
  if (!filling_) search_history.selected = -1;
}

void SearchDialog::fill_search_dialog() {
  filling_ = true;
  const SearchHistoryEntry& w = search_history.working;
  // The index goes first, because setting it puts that item's text in the edit field; the working
  // text then replaces it.
  if (search_history.selected >= 0 && search_history.selected < text_->count())
    text_->setCurrentIndex(search_history.selected);
  text_->setEditText(from_big5(w.search_text));
  // A choice outside 0 to 4 falls back to 0, which keeps the array access in range. Choice 4 takes
  // no search text, so the field is disabled for it.
  const int choice = w.anchor_choice >= 0 && w.anchor_choice < 5 ? w.anchor_choice : 0;
  anchors_[choice]->setChecked(true);
  text_->setEnabled(choice != 4);
  const QString letters = from_big5(filter_search_letters(w.option_letters));
  letters_->setText(letters);
  check_search_option_boxes(letters);
  std::string pattern = w.file_pattern;
  if (!pattern.empty()) {
    bool sub = false;
    // The subfolder mark is kept inside the pattern: "*.cpp/s" shows as "*.cpp" with the subfolder
    // box ticked. Everything from the mark on is cut off.
    const std::size_t at = pattern.find("/S") != std::string::npos ? pattern.find("/S") : pattern.find("/s");
    if (at != std::string::npos) {
      pattern.erase(at);
      sub = true;
    }
    pattern_->setText(from_big5(pattern));
    // No focus change here, as filling must not pull the cursor out of the field the user is in.
    set_multi_file(true, false);
    subfolders_->setChecked(sub);
  } else {
    pattern_->clear();
    set_multi_file(false, false);
    subfolders_->setChecked(false);
  }
  filling_ = false;
}

void SearchDialog::check_search_option_boxes(const QString& letters) {
  dialog_fields::check_option_boxes(boxes_, BOX_LETTERS, letters);
}

void SearchDialog::set_multi_file(bool on, bool focus) {
  multi_->setChecked(on);
  pattern_->setEnabled(on);
  subfolders_->setEnabled(on);
  // A multi-file search leaves just E and W (3 and 4) available. The others are disabled but keep
  // their ticks.
  for (int i : {0, 1, 2, 5, 6}) boxes_[i]->setEnabled(!on);
  if (!focus) return;
  if (on) pattern_->setFocus();
  else letters_->setFocus();
}

void SearchDialog::choose_item(int index) {
  choose_search_history_item(index);
  fill_search_dialog();
}

void SearchDialog::choose_anchor(int choice) {
  search_history.working.anchor_choice = choice;
  dialog_fields::show_anchor_choice(anchors_[choice], text_, choice, filling_);
  search_history.selected = -1;
}

void SearchDialog::flip_box(int i) {
  // The box has flipped already: checked now means it was not before.
  dialog_fields::flip_option_letter(search_history.working.option_letters, BOX_LETTERS[i], boxes_[i]->isChecked(),
                                    SEARCH_LETTER_LIMIT, letters_);
  search_history.selected = -1;
}

void SearchDialog::letters_typed(const QString& text) {
  search_history.selected = -1;
  // A leading "<" is a shortcut for the multi-file box, not an option letter, so it is removed and
  // the cursor moves to the pattern.
  if (text.startsWith('<')) {
    letters_->clear();
    search_history.working.option_letters.clear();
    set_multi_file(true, true);
    return;
  }
  if (text.startsWith("*.") || text.startsWith('\\')) {
    // The "*" typed before the "." may already have ticked box 0 as an option; now it turns out to
    // begin a file pattern.
    boxes_[0]->setChecked(false);
    pattern_->setText(text);
    pattern_->setSelection(1, 2);
    letters_->clear();
    search_history.working.option_letters.clear();
    set_multi_file(true, true);
    return;
  }
  const std::string kept = filter_search_letters(to_big5(text));
  dialog_fields::show_kept_letters(letters_, text, kept);
  search_history.working.option_letters = kept;
  check_search_option_boxes(from_big5(kept));
}

void SearchDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  // Enter in the search text goes on to the option letters, their text
  // selected; Enter there searches, or a multi-file search first asks for
  // its file pattern. So a quick second Enter is the dialog's, never a line
  // break in the document.
  QWidget* focus = focusWidget();
  // The focus may be reported as the combo box or as the line edit inside it, so both are tested.
  if (focus == text_ || focus == text_->lineEdit()) {
    letters_->setFocus();
    letters_->selectAll();
  } else if (focus == letters_) {
    if (multi_->isChecked()) pattern_->setFocus();
    else confirm();
  } else if (focus == pattern_) {
    confirm();
  }
}

void SearchDialog::confirm() {
  SearchHistoryEntry& w = search_history.working;
  if (search_history.selected == -1) {
    // The option letters are missing here because the slots have already stored them.
    w.search_text = to_big5(text_->currentText());
    w.anchor_choice = dialog_fields::checked_anchor(anchors_, w.anchor_choice);
    w.file_pattern = multi_->isChecked() ? to_big5(pattern_->text()) : std::string();
  }
  // The subfolder box can stay ticked while disabled, so it counts only together with the
  // multi-file box.
  confirm_search_dialog(multi_->isChecked() && subfolders_->isChecked());
  done(1);
}

int show_qt_search_dialog() {
  SearchDialog dialog(QApplication::activeWindow());
  // Closing the window or pressing Esc also ends as 0.
  return dialog.exec() == 1 ? 1 : 0;
}
