/*
 * Lets the user edit the font map and the default control codes, and choose which setting to
 * change. The font map writes each accepted font straight into the caller's table, while the other
 * two dialogs change nothing outside themselves and are read through codes() and choice(). Stored
 * text is Big5 and is converted where it enters or leaves a Qt widget.
 */
#include "settings_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/codec.h"

namespace prentis {

namespace {

// The dialog owns the box as its parent. The captions replace Qt's own, while the button roles
// still drive accept and reject.
QDialogButtonBox* ok_cancel(QDialog* d, const QString& ok, const QString& cancel) {
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  b->button(QDialogButtonBox::Ok)->setText(ok);
  b->button(QDialogButtonBox::Cancel)->setText(cancel);
  QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

}  // namespace

bool choose_font_with_dialog(LogFont& record, QWidget* parent) {
  QFont initial(QString::fromStdString(platform::big5_to_utf8(record.face)));
  // The sign of lfHeight is dropped because Qt takes only positive pixel sizes: -24 and 24 both
  // open at 24, and 0 opens at 1.
  initial.setPixelSize(std::max(1, std::abs(record.lfHeight)));
  initial.setWeight(static_cast<QFont::Weight>(std::clamp(record.lfWeight, 1, 1000)));
  initial.setItalic(record.lfItalic != 0);
  initial.setUnderline(record.lfUnderline != 0);
  initial.setStrikeOut(record.lfStrikeOut != 0);
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, initial, parent);
  // Nothing has been written to the record yet, so cancelling leaves it as it was.
  if (!ok) return false;
  std::string face = platform::utf8_to_big5(f.family().toStdString());
  if (face.size() > 31) face.resize(31);
  record.face = face;
  if (f.pixelSize() > 0) record.lfHeight = -f.pixelSize();
  record.lfWeight = f.weight();
  record.lfItalic = f.italic();
  record.lfUnderline = f.underline();
  record.lfStrikeOut = f.strikeOut();
  return true;
}

// Keeps a reference to the table, which must outlive the dialog. The default chooser is set here,
// and a caller may replace it afterwards.
FontMapDialog::FontMapDialog(FontTable& table, bool english, QWidget* parent)
    : QDialog(parent), table_(table) {
  setWindowTitle(english ? "Font Code Setting" : QStringLiteral("字型對照表設定"));
  choose_font = [this](LogFont& f) { return choose_font_with_dialog(f, this); };
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(english ? QStringLiteral("Code Use，ex: ~FK") : QStringLiteral("中文字型代碼(&O)"), this));
  letters = new QComboBox(this);
  for (char c = 'A'; c <= 'Z'; ++c) letters->addItem(QString(QChar(c)));
  // A combo box selects its first item as soon as it gets one; this clears that, so no letter is
  // chosen until the user picks one.
  letters->setCurrentIndex(-1);
  layout->addWidget(letters);
  chinese = new QPushButton(english ? "Chinese Font" : QStringLiteral("設定中文字型"), this);
  vertical = new QPushButton(english ? "Chinese VFont" : QStringLiteral("設定垂直中文字型"), this);
  alphanumeric = new QPushButton(english ? "AlphaNum Font" : QStringLiteral("設定英文半型字型"), this);
  for (QPushButton* b : {chinese, vertical, alphanumeric}) layout->addWidget(b);
  // The handler that follows the letter is connected only further down, so the starting state has
  // to be set by hand.
  chinese->setEnabled(false);
  vertical->setEnabled(false);
  layout->addWidget(ok_cancel(this, english ? "OK" : QStringLiteral("結束設定(&O)"),
                              english ? "Cancel" : QStringLiteral("取消(&C)")));

  connect(letters, &QComboBox::currentIndexChanged, this, [this](int i) {
    chinese->setEnabled(i >= 0);
    vertical->setEnabled(i >= 0);
  });
  connect(chinese, &QPushButton::clicked, this, [this] {
    // The letter's position is also its slot in the table: C is index 2. The check keeps -1, no
    // letter, from becoming a huge index.
    if (letters->currentIndex() >= 0) edit(table_.horizontal[static_cast<std::size_t>(letters->currentIndex())]);
  });
  connect(vertical, &QPushButton::clicked, this, [this] {
    if (letters->currentIndex() >= 0) edit(table_.vertical[static_cast<std::size_t>(letters->currentIndex())]);
  });
  // Slot 26 comes after the letters' slots 0 to 25 and holds the one alphanumeric font, so this
  // button needs no letter.
  connect(alphanumeric, &QPushButton::clicked, this, [this] { edit(table_.horizontal[26]); });
}

// The chooser works on a copy, so one that alters the record and then returns false leaves the
// table untouched. An empty choose_font does nothing.
void FontMapDialog::edit(LogFont& record) {
  LogFont working = record;
  if (choose_font && choose_font(working)) record = working;
}

DefaultCodesDialog::DefaultCodesDialog(const std::string& codes, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("設定系統預設控制碼"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("控制碼:"), this));
  edit = new QLineEdit(QString::fromStdString(platform::big5_to_utf8(codes)), this);
  // The profile holds at most this many; longer text cannot be typed.
  edit->setMaxLength(kMaxCodes);
  layout->addWidget(edit);
  layout->addWidget(ok_cancel(this, QStringLiteral("確定"), QStringLiteral("取消")));
}

// The edit field limits characters, but this limit is in bytes, and a Chinese character takes two
// in Big5. 99 of them make 198 bytes and are cut to 98, as the fiftieth would end at 100.
std::string DefaultCodesDialog::codes() const {
  std::string out = platform::utf8_to_big5(edit->text().toStdString());
  if (out.size() > static_cast<std::size_t>(kMaxCodes)) {
    // Cut on a character boundary: a Big5 lead byte never stays alone.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < out.size();) {
      const std::size_t len = static_cast<unsigned char>(out[i]) >= 0x81 ? 2 : 1;
      if (i + len > static_cast<std::size_t>(kMaxCodes)) break;
      i += len;
      keep = i;
    }
    out.resize(keep);
  }
  return out;
}

SetupChooserDialog::SetupChooserDialog(bool english, QWidget* parent) : QDialog(parent) {
  setWindowTitle(english ? "Setup" : QStringLiteral("設定"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(english ? "Setup Item" : QStringLiteral("設定項目"), this);
  auto* g = new QVBoxLayout(group);
  const QString texts[3] = {english ? "Font Setting" : QStringLiteral("中文對應字型 (&S)"),
                            english ? "Default Code" : QStringLiteral("預設控制碼 (&C)"),
                            english ? "Printer" : QStringLiteral("印表機 (&R)")};
  for (int i = 0; i < 3; ++i) {
    // Radio buttons with the same parent exclude one another, so the group box allows just one
    // choice.
    items[i] = new QRadioButton(texts[i], group);
    g->addWidget(items[i]);
  }
  // One item is checked from the start, so OK without a click means the font map.
  items[0]->setChecked(true);
  layout->addWidget(group);
  layout->addWidget(ok_cancel(this, english ? "OK" : QStringLiteral("確定"), english ? "Cancel" : QStringLiteral("取消")));
}

// Returns the position of the checked button, so the order of the texts in the constructor fixes
// what each number means.
int SetupChooserDialog::choice() const {
  for (int i = 0; i < 3; ++i)
    if (items[i]->isChecked()) return i;
  return 0;
}

}  // namespace prentis
