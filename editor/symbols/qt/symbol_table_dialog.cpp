/*
 * Shows one page of a SymbolChooser as a modal grid and turns keys, clicks, buttons and a timer
 * into calls on it. The Step each call returns goes through apply, which repaints, starts the
 * timer or closes the window by way of finish. Page, row, typed digits and chosen symbol live in
 * the chooser, while the dialog keeps the geometry, the timer and the result code. The
 * constructor's measurements serve painting and hit testing alike, so a change to one needs the
 * other to follow.
 */
#include "editor/symbols/qt/symbol_table_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/codec.h"

namespace {

// The column numbers sit below a margin, in a row of their own above the
// grid: drawn from the very top edge their tops were cut off.
constexpr int TOP_MARGIN = 8;

QString from_big5(const std::string& big5) { return QString::fromStdString(platform::big5_to_utf8(big5)); }

// Both the constructor's measuring and paintEvent's drawing take this font, which keeps the cells
// and their glyphs in step.
QFont grid_font() {
  QFont font(QString::fromUtf8("細明體"));
  font.setPixelSize(14);
  return font;
}

// Rows chosen by the numeric keypad and the function keys, as the keys'
// codes run on from the keypad's 1: keypad 1-9, * + (separator) - . /, then
// F1-F11.
int keypad_row(const QKeyEvent& key) {
  // F1 gives 16 (row P) and F11 gives 26 (row Z); 0 stands for a key that picks no row.
  if (key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F11) return 16 + key.key() - Qt::Key_F1;
  // Digits of the main key row carry no keypad modifier and must come out as 0 here, so that
  // eventFilter goes on to read them as digits.
  if (!(key.modifiers() & Qt::KeypadModifier)) return 0;
  if (key.key() >= Qt::Key_1 && key.key() <= Qt::Key_9) return key.key() - Qt::Key_0;
  switch (key.key()) {
    case Qt::Key_Asterisk: return 10;
    case Qt::Key_Plus: return 11;
    case Qt::Key_Minus: return 13;
    case Qt::Key_Period: return 14;
    case Qt::Key_Slash: return 15;
    default: return 0;
  }
}

}  // namespace

SymbolTableDialog::SymbolTableDialog(SymbolChooser& chooser, QWidget* parent) : QDialog(parent), chooser_(chooser) {
  setObjectName("QX_SYMBOL_TABLE");
  setFont(grid_font());
  const QFontMetrics metrics(grid_font());
  // Half a Chinese character is the width of one Big5 byte, the unit of all columns here. It is
  // kept at 1 or more because mousePressEvent divides by it.
  char_width_ = std::max(1, metrics.horizontalAdvance(QString::fromUtf8("中")) / 2);
  row_height_ = metrics.height() + 1;
  grid_top_ = TOP_MARGIN + row_height_ + 4;
  left_ = 4 * char_width_;
  auto* layout = new QVBoxLayout(this);
  // The grid is painted, not made of widgets, so the layout has to keep its height free above the
  // buttons.
  layout->addSpacing(grid_top_ + SYMBOL_ROWS * row_height_);
  auto* buttons = new QHBoxLayout();
  ok_ = new QPushButton(QString::fromUtf8("確定"), this);
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  auto* previous = new QPushButton("<<", this);
  auto* next = new QPushButton(">>", this);
  auto* edit = new QPushButton(QString::fromUtf8("編輯 &\\"), this);
  for (QPushButton* b : {ok_, cancel, previous, next, edit}) {
    buttons->addWidget(b);
    // Key presses go to the button that has the focus, so the dialog must watch each button to see
    // them first.
    b->installEventFilter(this);
  }
  ok_->setDefault(true);
  layout->addLayout(buttons);
  setMinimumWidth(left_ + 3 * SYMBOL_CELLS * char_width_ + 20);
  // OK may close with nothing chosen; cmd_symbol_table then falls back on the last symbol.
  connect(ok_, &QPushButton::clicked, this, [this] { finish(1); });
  connect(cancel, &QPushButton::clicked, this, [this] { finish(2); });
  connect(previous, &QPushButton::clicked, this, [this] { apply(chooser_.previous_page()); });
  connect(next, &QPushButton::clicked, this, [this] { apply(chooser_.next_page()); });
  connect(edit, &QPushButton::clicked, this, [this] { finish(3); });
  // Each further start begins the half second again, so it counts from the last digit typed.
  timer_.setSingleShot(true);
  timer_.setInterval(500);
  connect(&timer_, &QTimer::timeout, this, [this] { apply(chooser_.take_typed_page()); });
  update_caption();
}

// The inverse of the division in mousePressEvent: half a character and half a row are added to
// land inside the cell's first byte, not on its border.
QPoint SymbolTableDialog::cell_point(int row, int cell) const {
  return QPoint(left_ + cell * 3 * char_width_ + char_width_ / 2, grid_top_ + row * row_height_ + row_height_ / 2);
}

void SymbolTableDialog::update_caption() {
  setWindowTitle(QString::fromUtf8("符號表 ─ %1").arg(chooser_.page + 1));
}

void SymbolTableDialog::apply(SymbolChooser::Step step) {
  switch (step) {
    case SymbolChooser::Step::repaint:
      timer_.stop();
      update_caption();
      update();
      break;
    case SymbolChooser::Step::chosen: finish(1); break;
    case SymbolChooser::Step::start_timer: timer_.start(); break;
    case SymbolChooser::Step::nothing: break;
  }
}

// Codes 1 and 3 both accept the dialog, so callers must tell them apart by result_code. The timer
// is stopped so that no page turn follows the closing.
void SymbolTableDialog::finish(int code) {
  timer_.stop();
  code_ = code;
  if (code == 2) reject();
  else accept();
}

void SymbolTableDialog::closeEvent(QCloseEvent* event) {
  code_ = 2;
  QDialog::closeEvent(event);
}

void SymbolTableDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(grid_font());
  const QFontMetrics metrics(grid_font());
  const int ascent = metrics.ascent();
  // Each number over its column of cells, whatever the font's digit widths.
  for (int k = 0; k < SYMBOL_CELLS; ++k)
    painter.drawText(left_ + k * 3 * char_width_ + char_width_ / 2, TOP_MARGIN + ascent, QString::number((k + 1) % 10));
  // The chooser reads the page from its file again at each repaint.
  const std::vector<std::string> rows = chooser_.grid();
  for (int r = 0; r < SYMBOL_ROWS; ++r) {
    const int y = grid_top_ + r * row_height_;
    painter.drawText(4, y + ascent, QString(QChar('A' + r)));
    const std::string& row = rows[static_cast<std::size_t>(r)];
    for (std::size_t k = 0; k < row.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(row[k]);
      if (c == ' ') continue;
      // A lead byte takes its trail byte with it. Trail bytes can lie in the ASCII range and would
      // otherwise be drawn as letters of their own.
      const std::size_t n = c >= 0x80 && k + 1 < row.size() ? 2 : 1;
      painter.drawText(left_ + static_cast<int>(k) * char_width_, y + ascent, from_big5(row.substr(k, n)));
      k += n - 1;
    }
  }
}

void SymbolTableDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // Tested before dividing, since integer division rounds toward zero and a point just above or
  // left of the grid would count as row or column 0.
  if (p.y() < grid_top_ || p.x() < left_) return;
  apply(chooser_.click((p.y() - grid_top_) / row_height_, (p.x() - left_) / char_width_));
}

// The order of the tests matters: keypad digits share their key codes with the main row, so
// keypad_row is asked before the digit branch. Returning true keeps the key from the button.
bool SymbolTableDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const auto& key = *static_cast<QKeyEvent*>(event);
  if (key.key() == Qt::Key_PageUp) {
    apply(chooser_.previous_page());
    return true;
  }
  if (key.key() == Qt::Key_PageDown) {
    apply(chooser_.next_page());
    return true;
  }
  // B becomes row 2; with Ctrl or Alt held, letters are left to the normal key handling.
  if (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    apply(chooser_.choose_row(key.key() - Qt::Key_A + 1));
    return true;
  }
  if (const int row = keypad_row(key)) {
    apply(chooser_.choose_row(row));
    return true;
  }
  if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9) {
    if (chooser_.row == 0 && chooser_.digits.size() >= 3) return false;  // the button's own handling
    apply(chooser_.digit(key.key() - Qt::Key_0));
    return true;
  }
  if (key.key() == Qt::Key_Backslash) {
    finish(3);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Blocks until the dialog closes. The symbol itself is left in the chooser, and the code returned
// says whether to use it.
int run_symbol_table(SymbolChooser& chooser) {
  SymbolTableDialog dialog(chooser, QApplication::activeWindow());
  dialog.exec();
  return dialog.result_code();
}

// Takes the place of the message line questions that symbol_table_window starts with.
void install_symbol_table_window() { symbol_table_window = run_symbol_table; }
