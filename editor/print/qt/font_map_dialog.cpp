/*
 * Lets the user edit the face that the print font map gives to each letter row, with one box per
 * row. The constructor fills the boxes from the stored map, remap puts guessed faces into them,
 * and confirm writes them back. Until confirm runs, edits and guesses live in the boxes alone, so
 * cancelling leaves the stored map as it was.
 */
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/qt/dialog_keys.h"
#include "editor/command/interpreter.h"
#include "editor/print/font_list.h"
#include "editor/print/qt/print_dialogs.h"
#include "editor/print/qt/qt_text.h"
#include "platform/paths.h"

FontMapDialog::FontMapDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("QX_FONTDLG");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("字體對應"));
  const FontFaces fonts = enumerate_fonts();
  const FontLetterTable table = read_print_font_map();
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  for (int row = 0; row < FONT_LETTER_ROWS; ++row) {
    QComboBox* box = typed_combo_box();
    box->setObjectName(QString::number(1100 + row));
    box->lineEdit()->setMaxLength(31);
    boxes_[row] = box;
    // Rows 0 to 25 are the letters ~FA to ~FZ and offer the Chinese faces; row 26 is the English
    // face and offers the whole list.
    const bool english = row == 26;
    add_items(box, english ? fonts.faces : fonts.chinese());
    if (english) {
      // The entry equal to the face, compared without regard to case.
      const QString face = from_big5(table.faces[row]);
      const int at = box->findText(face, Qt::MatchFixedString);
      if (at >= 0) box->setCurrentIndex(at);
      else box->setEditText(face);
    } else {
      box->setEditText(from_big5(table.faces[row]));
    }
    auto* name = new QLabel(english ? QString::fromUtf8("英文") : QString("~F%1").arg(QChar('A' + row)));
    // Fourteen rows fill a column pair before the next begins: row 16 lands in grid row 2, its
    // label in column 2 and its box in column 3.
    grid->addWidget(name, row % 14, (row / 14) * 2);
    grid->addWidget(box, row % 14, (row / 14) * 2 + 1);
  }
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QString::fromUtf8("確定"));
  ok->setObjectName("1");
  auto* cancel = new QPushButton(QString::fromUtf8("取消"));
  cancel->setObjectName("2");
  auto* again = new QPushButton(QString::fromUtf8("重新自動對應"));
  again->setObjectName("3");
  for (QPushButton* b : {ok, cancel, again}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &FontMapDialog::confirm);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(again, &QPushButton::clicked, this, &FontMapDialog::remap);
}

void FontMapDialog::remap() {
  remapped_ = true;
  const FontFaces fonts = enumerate_fonts();
  // Row 26, the English face, is not guessed, and an empty guess leaves that row's text alone.
  for (int row = 0; row < 26; ++row) {
    const std::string face = guess_letter_face(fonts, row);
    if (!face.empty()) boxes_[row]->setEditText(from_big5(face));
  }
}

void FontMapDialog::confirm() {
  FontLetterTable table;
  for (int row = 0; row < FONT_LETTER_ROWS; ++row) table.faces[row] = to_big5(boxes_[row]->currentText());
  write_print_font_map(table);
  // Runs after the map is written, and only if remap was used, even when its guesses changed
  // nothing.
  if (remapped_) run_macro_quietly("[update_pntcode MENU][update_pntcode POPUP]");
  accept();
}
