#include "editor/qt/edit_window.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>

#include "common/box_style.h"
#include "editor/qt/frame_decorations.h"
#include "editor/qt/front_end.h"
#include "editor/shell/cell_screen.h"
#include "platform/codec.h"
#include "platform/events.h"

namespace {

QColor palette_colour(int index) { return QColor::fromRgb(palette[index & 15]); }

// The key codes the front end puts on the queue for keys that are not text.
std::uint32_t key_code(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_Return: case Qt::Key_Enter:
    case Qt::Key_Backspace: case Qt::Key_Delete: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Escape: case Qt::Key_Tab: case Qt::Key_Insert:
      return static_cast<std::uint32_t>(qt_key);
    default:
      return 0;
  }
}

}  // namespace

Velnor::Velnor(QWidget* parent) : QWidget(parent), font_("細明體") {
  font_.setPixelSize(char_height_);
  font_.setStyleStrategy(QFont::NoAntialias);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  setFocusPolicy(Qt::StrongFocus);
}

void Velnor::set_caret(int row, int column) {
  if (row == caret_row_ && column == caret_column_) return;
  repaint_rows(caret_row_, caret_row_);
  caret_row_ = row;
  caret_column_ = column;
  repaint_rows(row, row);
}

void Velnor::repaint_rows(int first, int last) {
  update(QRect(0, first * row_height(), width(), (last - first + 1) * row_height()));
}

void Velnor::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setFont(font_);
  const QRect area = event->rect();
  // Outside the grid: the text background.
  painter.fillRect(area, palette_colour((color_items[0] >> 4) & 15));
  if (!cell_screen.display_cells) return;
  const int first = std::max(0, area.top() / row_height());
  const int last = std::min(cell_screen.rows - 1, area.bottom() / row_height());
  for (int r = first; r <= last; ++r) paint_row(painter, r);
  if (caret_row_ >= first && caret_row_ <= last && hasFocus()) {
    const unsigned char* cell = display_cell_address(caret_row_, caret_column_);
    const int fg = cell ? cell[1] & 15 : 0;
    painter.fillRect(caret_column_ * cell_width(), (caret_row_ + 1) * row_height() - 2, cell_width(), 2,
                     palette_colour(fg));
  }
  draw_frame_decorations(painter, cell_width(), row_height(), window()->isEnabled());
}

void Velnor::paint_row(QPainter& painter, int row) {
  const unsigned char* cells = display_cell_address(row, 0);
  const int w = cell_width();
  const int y = row * row_height();
  for (int c = 0; c < cell_screen.columns;) {
    const unsigned lead = cells[2 * c];
    const int attribute = cells[2 * c + 1];
    // A lead byte followed by a trail (0x40 or above) is one character over
    // two cells; each half keeps the background of its own cell.
    const bool pair = lead >= 0x81 && lead <= 0xFE && c + 1 < cell_screen.columns && cells[2 * c + 2] >= 0x40;
    const int span = pair ? 2 : 1;
    painter.fillRect(c * w, y, w, row_height(), palette_colour(attribute >> 4));
    if (pair) painter.fillRect((c + 1) * w, y, w, row_height(), palette_colour(cells[2 * c + 3] >> 4));
    const QColor fg = palette_colour(attribute);
    if (pair) {
      const unsigned trail = cells[2 * c + 2];
      if (!draw_box_glyph(painter, c * w, y, lead, trail, fg)) {
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const QString glyph = QString::fromStdString(platform::big5_to_utf8(std::string_view(bytes, 2)));
        // Each half in its own cell's colour: the glyph is drawn twice,
        // clipped to the lead cell and then to the trail cell.
        const QRect box(c * w, y, 2 * w, char_height_);
        painter.setClipRect(QRect(c * w, y, w, row_height()));
        painter.setPen(fg);
        painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, glyph);
        painter.setClipRect(QRect((c + 1) * w, y, w, row_height()));
        painter.setPen(palette_colour(cells[2 * c + 3]));
        painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, glyph);
        painter.setClipping(false);
      }
    } else if (lead == 0x0C) {
      painter.setPen(fg);
      painter.drawText(QRect(c * w, y, w, char_height_), Qt::AlignCenter, QString(QChar(0x2640)));
    } else if (lead > 0x20 && lead < 0x7F) {
      painter.setPen(fg);
      painter.drawText(QRect(c * w, y, w, char_height_), Qt::AlignCenter | Qt::TextDontClip,
                       QString(QChar(static_cast<char16_t>(lead))));
    }
    c += span;
  }
}

// The CJK fonts draw box-drawing characters narrow, which leaves gaps in
// tables: the line glyphs are drawn as lines from the cell pair's centre.
bool Velnor::draw_box_glyph(QPainter& painter, int x, int y, unsigned lead, unsigned trail, const QColor& colour) {
  const box::BoxGlyph glyph = box::BoxStyleTable::standard().classify(static_cast<std::uint16_t>(lead << 8 | trail));
  if (!glyph.found() || glyph.kind < 0 || glyph.kind > 11) return false;
  const box::Arms& arms = box::box_arms(glyph.kind == 11 ? 10 : glyph.kind);
  const int cx = x + cell_width();
  const int cy = y + row_height() / 2;
  painter.setPen(QPen(colour, 1));
  if (arms[box::kUp] > 0) painter.drawLine(cx, y, cx, cy);
  if (arms[box::kDown] > 0) painter.drawLine(cx, cy, cx, y + row_height() - 1);
  if (arms[box::kLeft] > 0) painter.drawLine(x, cy, cx, cy);
  if (arms[box::kRight] > 0) painter.drawLine(cx, cy, x + 2 * cell_width() - 1, cy);
  return true;
}

void Velnor::keyPressEvent(QKeyEvent* event) {
  platform::Event e;
  if (const std::uint32_t code = key_code(event->key())) {
    e.type = platform::EventType::Key;
    e.code = code;
    e.modifiers = static_cast<std::uint32_t>(event->modifiers());
  } else if (!event->text().isEmpty() && event->text()[0].isPrint()) {
    e.type = platform::EventType::Char;
    e.payload = platform::utf8_to_big5(event->text().toStdString());
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  platform::event_queue().push(std::move(e));
  event->accept();
  dispatch_front_end_events();
}

void Velnor::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty()) {
    platform::Event e;
    e.type = platform::EventType::Char;
    e.payload = platform::utf8_to_big5(event->commitString().toStdString());
    platform::event_queue().push(std::move(e));
      dispatch_front_end_events();
  }
  event->accept();
}

QVariant Velnor::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImCursorRectangle) {
    return QRect(caret_column_ * cell_width(), caret_row_ * row_height(), cell_width(), row_height());
  }
  return QWidget::inputMethodQuery(query);
}
