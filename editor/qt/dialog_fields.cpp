/*
 * Builds rows of widgets into the caller's layout and hands the pointers back through arrays, an
 * out parameter or the return value, so no state is kept here. Clicks reach the caller through its
 * callback, with the zero-based index of the button or box. The option letters stay in the
 * caller's Big5 string: a box flip changes the string first and then the field, while
 * check_option_boxes goes from letters to boxes.
 */
#include "editor/qt/dialog_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/qt/dialog_keys.h"
#include "platform/codec.h"

namespace dialog_fields {

QString from_big5(const std::string& text) { return QString::fromStdString(platform::big5_to_utf8(text)); }
std::string to_big5(const QString& text) { return platform::utf8_to_big5(text.toStdString()); }

QComboBox* text_combo(const char* id) {
  QComboBox* box = typed_combo_box();
  box->setObjectName(id);
  box->setMinimumContentsLength(30);
  return box;
}

void add_anchor_row(QVBoxLayout* layout, QRadioButton* (&anchors)[5], int first_id, QObject* context,
                    const std::function<void(int)>& choose) {
  auto* anchor_row = new QHBoxLayout;
  const char* anchor_names[5] = {"任何", "句首", "行首", "行尾", "空行"};
  for (int i = 0; i < 5; ++i) {
    anchors[i] = new QRadioButton(QString::fromUtf8(anchor_names[i]));
    anchors[i]->setObjectName(QString::number(first_id + i));
    anchor_row->addWidget(anchors[i]);
    // Uses clicked, which setChecked does not emit, so show_anchor_choice can check a button
    // without calling choose again. The connection ends with context.
    QObject::connect(anchors[i], &QRadioButton::clicked, context, [choose, i] { choose(i); });
  }
  layout->addLayout(anchor_row);
}

QLineEdit* add_letters_row(QVBoxLayout* layout, const char* label, const char* label_id, const char* edit_id,
                           int max_length) {
  auto* letters_row = new QHBoxLayout;
  auto* letters_label = new QLabel(QString::fromUtf8(label));
  letters_label->setObjectName(label_id);
  auto* letters = new QLineEdit;
  letters->setObjectName(edit_id);
  letters->setMaxLength(max_length);
  letters_row->addWidget(letters_label);
  letters_row->addWidget(letters, 1);
  layout->addLayout(letters_row);
  return letters;
}

void add_option_boxes(QVBoxLayout* layout, QCheckBox** boxes, const char* const* names, int n, int first_id,
                      QObject* context, const std::function<void(int)>& flip) {
  auto* grid = new QGridLayout;
  for (int i = 0; i < n; ++i) {
    boxes[i] = new QCheckBox(QString::fromUtf8(names[i]));
    boxes[i]->setObjectName(QString::number(first_id + i));
    // Fills row by row: box 3 lands in row 1, column 1.
    grid->addWidget(boxes[i], i / 2, i % 2);
    QObject::connect(boxes[i], &QCheckBox::clicked, context, [flip, i] { flip(i); });
  }
  layout->addLayout(grid);
}

QPushButton* add_ok_cancel_row(QVBoxLayout* layout, QPushButton** cancel) {
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QString::fromUtf8("確定"));
  ok->setObjectName("1146");
  *cancel = new QPushButton(QString::fromUtf8("取消"));
  (*cancel)->setObjectName("2");
  for (QPushButton* b : {ok, *cancel}) {
    // A push button in a QDialog is auto-default unless told otherwise, so both flags are cleared.
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(*cancel);
  layout->addLayout(buttons);
  return ok;
}

void check_option_boxes(QCheckBox* const* boxes, const char* box_letters, const QString& letters) {
  // The terminating NUL ends the loop, so boxes needs an entry for each letter before it.
  for (int i = 0; box_letters[i] != '\0'; ++i)
    boxes[i]->setChecked(letters.contains(QChar(box_letters[i]), Qt::CaseInsensitive));
}

void show_anchor_choice(QRadioButton* anchor, QComboBox* text, int choice, bool& filling) {
  anchor->setChecked(true);
  if (choice == 4) {
    // setEditText emits change signals at once; filling is true just for that call, so a handler
    // reading it can tell this clearing from typing.
    filling = true;
    text->setEditText(QString());
    filling = false;
    text->setEnabled(false);
  } else {
    // Enabled first, since a disabled widget does not take the focus.
    text->setEnabled(true);
    text->setFocus();
  }
}

int checked_anchor(QRadioButton* (&anchors)[5], int choice) {
  for (int i = 0; i < 5; ++i)
    if (anchors[i]->isChecked()) choice = i;
  return choice;
}

void flip_option_letter(std::string& letters, char upper, bool on, int limit, QLineEdit* field) {
  const char lower = static_cast<char>(upper >= 'A' && upper <= 'Z' ? upper - 'A' + 'a' : upper);
  if (!on) {
    // The lower-case form is tried only when the upper is absent: switching 'I' off turns "ib"
    // into "b".
    std::size_t at = letters.find(upper);
    if (at == std::string::npos) at = letters.find(lower);
    if (at != std::string::npos) letters.erase(at, 1);
  } else if (static_cast<int>(letters.size()) < limit) {
    // Reached only below limit: with limit 3, "AB" grows but "ABC" stays.
    letters += upper;
  }
  field->setText(from_big5(letters));
  field->setCursorPosition(field->text().size());
  field->setFocus();
}

void show_kept_letters(QLineEdit* field, const QString& typed, const std::string& kept) {
  // Equal text is left alone, because setText would move the cursor to the end while the user
  // types in the middle.
  if (from_big5(kept) != typed) {
    field->setText(from_big5(kept));
    field->setCursorPosition(field->text().size());
  }
}

}  // namespace dialog_fields
