#include "editor/qt/edit_window.h"

#include <QTimer>

#include <QStyleHints>

#include <QGuiApplication>

#include <QFocusEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstdlib>

#include "common/box_style.h"
#include "editor/command/key_codes.h"
#include "editor/host/mouse_hooks.h"
#include "editor/host/user_glyphs.h"
#include "editor/qt/frame_decorations.h"
#include "editor/qt/window_events.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/display_options.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/input_methods.h"
#include "platform/codec.h"

QPoint last_mouse_point;

namespace {

QColor palette_colour(int index) { return QColor::fromRgb(palette[index & 15]); }

// The MK_ bits of a mouse event.
int key_state(const QMouseEvent& e) {
  int s = 0;
  if (e.buttons() & Qt::LeftButton) s |= MK_LBUTTON;
  if (e.buttons() & Qt::RightButton) s |= MK_RBUTTON;
  if (e.buttons() & Qt::MiddleButton) s |= MK_MBUTTON;
  if (e.modifiers() & Qt::ShiftModifier) s |= MK_SHIFT;
  if (e.modifiers() & Qt::ControlModifier) s |= MK_CONTROL;
  return s;
}

void clear_modifier_sides() {
  modifier_state.shift_side = modifier_state.ctrl_side = modifier_state.alt_side = modifier_state.win_side = 0;
  modifier_state.apps_pressed = false;
}

}  // namespace

Velnor::Velnor(WindowEvents& events, QWidget* parent) : QWidget(parent), events_(events) {
  sync_font();
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setCursor(Qt::IBeamCursor);
  caret_width_ = cell_width();
  blink_timer_ = new QTimer(this);
  connect(blink_timer_, &QTimer::timeout, this, [this] {
    caret_lit_ = !caret_lit_;
    repaint_rows(caret_row_, caret_row_);
  });
  set_caret_blink(true);
}

bool Velnor::caret_blinking() const { return blink_timer_->isActive(); }

void Velnor::set_caret_blink(bool on) {
  blink_ = on;
  caret_lit_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (on && flash > 0) blink_timer_->start(flash / 2);
  else blink_timer_->stop();
  repaint_rows(caret_row_, caret_row_);
}

int Velnor::pair_width() const { return std::max<int>(2, screen_metrics.pair_width); }
int Velnor::char_height() const { return std::max<int>(2, screen_metrics.char_height); }
int Velnor::row_height() const { return char_height() + screen_metrics.line_gap; }

void Velnor::sync_font() {
  set_glyph_pair_width(pair_width());
  if (font_face_ == screen_metrics.face && font_pixels_ == char_height()) return;
  font_face_ = screen_metrics.face;
  font_pixels_ = char_height();
  font_ = QFont(QString::fromStdString(platform::big5_to_utf8(font_face_)));
  font_.setPixelSize(font_pixels_);
  font_.setStyleStrategy(QFont::NoAntialias);
}

void Velnor::set_caret(int row, int column) {
  if (row == caret_row_ && column == caret_column_) return;
  // A caret that moved shows at once, then blinks on.
  caret_lit_ = true;
  if (blink_timer_->isActive()) blink_timer_->start();
  repaint_rows(caret_row_, caret_row_);
  caret_row_ = row;
  caret_column_ = column;
  repaint_rows(row, row);
}

void Velnor::repaint_rows(int first, int last) {
  update(QRect(0, first * row_height(), width(), (last - first + 1) * row_height()));
}

void Velnor::set_cursor_shape(int first_scan, int last_scan, int width_cells, int visible) {
  if (first_scan == first_scan_ && last_scan == last_scan_ && width_cells == width_cells_ && visible == visible_)
    return;
  if (visible != -1 && (first_scan != first_scan_ || last_scan != last_scan_ || width_cells != width_cells_)) {
    const int scan_rows = std::abs(last_scan - first_scan);
    caret_height_ = scan_rows < 3 ? scan_rows + 1 : char_height();
    caret_width_ = width_cells * cell_width();
  }
  first_scan_ = first_scan;
  last_scan_ = last_scan;
  width_cells_ = width_cells;
  visible_ = visible;
  repaint_rows(caret_row_, caret_row_);
}

void Velnor::reset_cursor_shape() { first_scan_ = last_scan_ = width_cells_ = visible_ = 0; }

QRect Velnor::caret_rect() const {
  if (visible_ == -1) return {};
  // At the bottom of the row's band, over the line gap.
  return QRect(caret_column_ * cell_width(), (caret_row_ + 1) * row_height() - caret_height_, caret_width_,
               caret_height_);
}

void Velnor::paintEvent(QPaintEvent* event) {
  sync_font();
  QPainter painter(this);
  painter.setFont(font_);
  const QRect area = event->rect();
  // Outside the grid: the text background, and beside the three status
  // rows and below the grid their own backgrounds, so no stale pixels stay.
  painter.fillRect(area, palette_colour((color_items[0] >> 4) & 15));
  if (!cell_screen.display_cells) return;
  const int grid_right = cell_screen.columns * cell_width();
  const int status_items[3] = {2, 4, 3};
  for (int i = 0; i < 3; ++i) {
    const int row = cell_screen.rows - 3 + i;
    painter.fillRect(QRect(grid_right, row * row_height(), width() - grid_right, row_height()),
                     palette_colour((color_items[status_items[i]] >> 4) & 15));
  }
  const int grid_bottom = cell_screen.rows * row_height();
  painter.fillRect(QRect(0, grid_bottom, width(), height() - grid_bottom), palette_colour((color_items[3] >> 4) & 15));
  const int first = std::max(0, area.top() / row_height());
  const int last = std::min(cell_screen.rows - 1, area.bottom() / row_height());
  for (int r = first; r <= last; ++r) paint_row(painter, r);
  if (!preedit_.isEmpty()) {
    draw_preedit(painter);
  } else if (caret_row_ >= first && caret_row_ <= last && hasFocus() && visible_ != -1 && caret_lit_) {
    const unsigned char* cell = display_cell_address(caret_row_, caret_column_);
    const int fg = cell ? cell[1] & 15 : 0;
    painter.fillRect(caret_rect(), palette_colour(fg));
  }
  draw_frame_decorations(painter, cell_width(), row_height(), window()->isEnabled());
  events_.painted();
}

void Velnor::paint_row(QPainter& painter, int row) {
  const unsigned char* cells = display_cell_address(row, 0);
  const int w = cell_width();
  const int y = row * row_height();
  for (int c = 0; c < cell_screen.columns;) {
    const unsigned lead = cells[2 * c];
    const int attribute = cells[2 * c + 1];
    // A lead byte followed by a trail (0x40 or above) is one character over
    // two cells; a lead before a smaller byte, or in the last column, stands
    // alone.
    const bool pair = lead >= 0x81 && lead <= 0xFE && c + 1 < cell_screen.columns && cells[2 * c + 2] >= 0x40;
    painter.fillRect(c * w, y, w, row_height(), palette_colour(attribute >> 4));
    const QColor fg = palette_colour(attribute);
    if (pair) {
      draw_pair(painter, c, y, cells);
      c += 2;
      continue;
    }
    if (lead == 0x0C) {
      draw_form_feed_symbol(painter, c * w, y, fg);
    } else if (lead > 0x20 && lead < 0x7F) {
      painter.setPen(fg);
      painter.drawText(QRect(c * w, y, w, char_height()), Qt::AlignCenter | Qt::TextDontClip,
                       QString(QChar(static_cast<char16_t>(lead))));
    }
    // Other bytes below 0x20, and lone lead bytes, show as blanks.
    ++c;
  }
}

// One Big5 character over cells c and c + 1: each half is drawn clipped to
// its own cell in that cell's colours.
void Velnor::draw_pair(QPainter& painter, int c, int y, const unsigned char* cells) {
  const int w = cell_width();
  const unsigned lead = cells[2 * c], trail = cells[2 * c + 2];
  const int attributes[2] = {cells[2 * c + 1], cells[2 * c + 3]};
  painter.fillRect((c + 1) * w, y, w, row_height(), palette_colour(attributes[1] >> 4));
  QString glyph;
  const bool user = is_user_glyph_code(static_cast<int>(lead), static_cast<int>(trail));
  if (!user) {
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    glyph = QString::fromStdString(platform::big5_to_utf8(std::string_view(bytes, 2)));
  }
  for (int half = 0; half < 2; ++half) {
    // The second half is drawn again only when its colours differ.
    if (half == 1 && attributes[1] == attributes[0]) break;
    const QColor fg = palette_colour(attributes[half]);
    painter.setClipRect(half == 0 && attributes[1] == attributes[0] ? QRect(c * w, y, 2 * w, row_height())
                                                                      : QRect((c + half) * w, y, w, row_height()));
    if (user) {
      draw_user_glyph(painter, c * w, y, lead, trail, fg);
    } else if (!draw_box_glyph(painter, c * w, y, lead, trail, fg)) {
      painter.setPen(fg);
      painter.drawText(QRect(c * w, y, 2 * w, char_height()), Qt::AlignCenter | Qt::TextDontClip, glyph);
    }
  }
  painter.setClipping(false);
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

// A user-defined character from its dot bitmap, scaled from S x S dots to
// the pair; without a glyph a crossed box.
void Velnor::draw_user_glyph(QPainter& painter, int x, int y, unsigned lead, unsigned trail, const QColor& colour) {
  const int s = pair_width() < 24 ? 16 : 24;
  const int index = eudc_glyph_index(static_cast<int>(lead), static_cast<int>(trail));
  const std::uint8_t* bits = index >= 0 ? find_user_glyph(index) : nullptr;
  const bool right_size = user_glyph_table.bitmap_bytes == (s == 16 ? 30 : 72);
  if (!bits || !right_size) {
    painter.setPen(colour);
    painter.drawRect(x, y, s - 1, s - 1);
    painter.drawLine(x, y, x + s - 1, y + s - 1);
    painter.drawLine(x + s - 1, y, x, y + s - 1);
    return;
  }
  QImage image(s, s, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  const int rows = s == 16 ? 15 : 24, row_bytes = s / 8;
  for (int r = 0; r < rows; ++r) {
    for (int k = 0; k < s; ++k) {
      if (bits[r * row_bytes + k / 8] & (0x80 >> (k % 8))) image.setPixelColor(k, r, colour);
    }
  }
  painter.drawImage(QRect(x, y, pair_width(), char_height()), image);
}

void Velnor::draw_form_feed_symbol(QPainter& painter, int x, int y, const QColor& colour) {
  const int e = cell_width(), d = char_height() / 8;
  painter.setPen(colour);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(x, y + d, e, e);
  painter.drawLine(x + e / 2, y + d + e, x + e / 2, y + 3 * d + e + 1);
  painter.drawLine(x + 1, y + e + 2 * d, x + e - 1, y + e + 2 * d);
}

namespace {

// How many cells a composed character takes: its Big5 width, none for a
// variation selector, or two for a wide character without one.
int preedit_cells(char32_t c) {
  if (c < 0x80) return 1;
  const platform::Converted big5 =
      platform::utf8_to_big5(QString::fromUcs4(&c, 1).toStdString(), platform::Unconvertible::Fail);
  if (big5.ok) return static_cast<int>(std::min<std::size_t>(big5.text.size(), 2));
  return c >= 0x1100 ? 2 : 1;
}

}  // namespace

// The composition at the caret in the caret cell's colours, moved left
// where it would pass the grid's right edge; the caret is its cursor.
void Velnor::draw_preedit(QPainter& painter) {
  const QList<uint> characters = preedit_.toUcs4();
  std::vector<int> cells;
  int total = 0, before_cursor = 0;
  for (qsizetype i = 0; i < characters.size(); ++i) {
    cells.push_back(preedit_cells(characters[i]));
    if (preedit_cursor_ >= 0 && i < preedit_cursor_) before_cursor += cells.back();
    total += cells.back();
  }
  const int columns = cell_screen.columns;
  int start = std::min(caret_column_, columns - total);
  // Longer than the row: the cursor stays in sight.
  if (start < 0) start = std::min(0, columns - 1 - (preedit_cursor_ >= 0 ? before_cursor : total));
  const int w = cell_width(), y = caret_row_ * row_height();
  const unsigned char* cell = display_cell_address(caret_row_, std::clamp(caret_column_, 0, columns - 1));
  const int attribute = cell ? cell[1] : 0x07;
  const QColor fg = palette_colour(attribute), bg = palette_colour(attribute >> 4);
  painter.save();
  painter.setClipRect(QRect(0, y, columns * w, row_height()));
  painter.fillRect(QRect(start * w, y, total * w, row_height()), bg);
  painter.setPen(fg);
  int x = start * w;
  for (qsizetype i = 0; i < characters.size(); ++i) {
    const int width = cells[static_cast<std::size_t>(i)] * w;
    const char32_t c = characters[i];
    painter.drawText(QRect(x, y, width, char_height()), Qt::AlignCenter | Qt::TextDontClip, QString::fromUcs4(&c, 1));
    x += width;
  }
  painter.fillRect(QRect(start * w, y + char_height() - 1, total * w, 1), fg);
  if (preedit_cursor_ >= 0 && hasFocus()) painter.fillRect(QRect((start + before_cursor) * w, y, 2, char_height()), fg);
  painter.restore();
}

// Alt pressed alone is the editor's key: offered to the shortcuts, the
// frame's menu bar would take the keyboard when it is let go, and the keys
// typed next would vanish into the bar. Alt with a letter still reaches
// the menus' access keys, and the mouse the menus themselves.
bool Velnor::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void Velnor::keyPressEvent(QKeyEvent* event) {
  events_.key(*event, true);
  event->accept();
}

void Velnor::keyReleaseEvent(QKeyEvent* event) {
  // A held key repeats its key-down only, as the keyboard layer expects.
  if (!event->isAutoRepeat()) events_.key(*event, false);
  event->accept();
}

void Velnor::inputMethodEvent(QInputMethodEvent* event) {
  // Composed Chinese text shows that an input method is converting.
  const auto chinese = [](const QString& s) {
    for (const QChar c : s)
      if (c.unicode() >= 0x80) return true;
    return false;
  };
  if (!event->commitString().isEmpty() || !event->preeditString().isEmpty())
    note_composed_input(chinese(event->commitString()) || chinese(event->preeditString()));
  // What is being composed shows at the caret until it is committed.
  preedit_ = event->preeditString();
  preedit_cursor_ = static_cast<int>(preedit_.toUcs4().size());
  for (const QInputMethodEvent::Attribute& a : event->attributes()) {
    if (a.type == QInputMethodEvent::Cursor)
      preedit_cursor_ = a.length == 0 ? -1 : static_cast<int>(QStringView(preedit_).left(a.start).toUcs4().size());
  }
  repaint_rows(caret_row_, caret_row_);
  if (!event->commitString().isEmpty()) events_.text(event->commitString());
  event->accept();
}

QVariant Velnor::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImCursorRectangle) {
    // The composition window opens on the row below the cursor: the
    // input method places it under the rectangle given here.
    int row = 0, column = 0;
    composition_window_cell(row, column);
    if (row <= 0) return QRect(caret_column_ * cell_width(), caret_row_ * row_height(), cell_width(), row_height());
    return QRect(column * cell_width(), (row - 1) * row_height(), cell_width(), row_height());
  }
  return QWidget::inputMethodQuery(query);
}

// While a pop-up text window is open only clicks on the cells count; the
// mouse block (after a question box) stops presses and releases.
bool Velnor::mouse_allowed(const QPoint& p, bool blocked_by_mouse_block) const {
  if (blocked_by_mouse_block && mouse_block) return false;
  // A menu waiting for its key reads the click as that key, wherever it is:
  // a click off the menu cancels it.
  if (mouse_keys_to_reader) return true;
  // A click would run its key at once, in the middle of the command that
  // lets the window paint: it is not taken then.
  if (events_.mid_command()) return false;
  const bool in_cells = p.x() >= 0 && p.y() >= 0 && p.x() < cell_screen.columns * cell_width() &&
                        p.y() < (cell_screen.rows - 3) * row_height();
  return !is_popup_open() || in_cells;
}

void Velnor::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  last_mouse_point = p;
  if (!mouse_allowed(p, true)) return;
  setFocus();
  on_mouse_button_down(p.x(), p.y(), key_state(*event));
  events_.after_input();
}

void Velnor::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (!mouse_allowed(p, true)) return;
  on_mouse_button_up(p.x(), p.y(), key_state(*event));
  events_.after_input();
}

void Velnor::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (!mouse_allowed(p, false)) return;
  on_mouse_double_click(p.x(), p.y(), key_state(*event));
  events_.after_input();
}

void Velnor::mouseMoveEvent(QMouseEvent* event) {
  if (events_.mid_command()) return;
  const QPoint p = event->position().toPoint();
  const bool held = any_mouse_button_down() != 0;
  on_mouse_move(p.x(), p.y(), key_state(*event));
  // A drag step has run its key: the block shows where the pointer is now,
  // not at the next input.
  if (held) events_.after_input();
  // The pointer the mouse layer chose: hidden, arrow or I-beam.
  static constexpr Qt::CursorShape shapes[] = {Qt::BlankCursor, Qt::ArrowCursor, Qt::IBeamCursor};
  if (cursor().shape() != shapes[mouse_pointer_shape]) setCursor(shapes[mouse_pointer_shape]);
}

void Velnor::wheelEvent(QWheelEvent* event) {
  const int turn = event->angleDelta().y();
  if (turn != 0) events_.wheel(turn);
  event->accept();
}

void Velnor::focusInEvent(QFocusEvent* event) {
  clear_modifier_sides();
  clear_mouse_buttons();
  events_.focus_in(event->reason() == Qt::ActiveWindowFocusReason);
  QWidget::focusInEvent(event);
}

void Velnor::focusOutEvent(QFocusEvent* event) {
  clear_modifier_sides();
  clear_mouse_buttons();
  QWidget::focusOutEvent(event);
}
