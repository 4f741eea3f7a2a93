#pragma once
// The edit window: paints the display cells of the cell grid, one cell per
// byte at a fixed advance, a Big5 character across its two cells (each half
// in its own cell's colours), user-defined characters from their dot
// bitmaps, the form-feed symbol, and the caret at the bottom of its row.
// Keys and composed text go through the keyboard layer; mouse messages to
// the mouse handlers.
#include <QFont>
#include <QString>
#include <QWidget>
#include <string>

class WindowEvents;

// The last mouse point in edit-window pixels: where pop-ups open after a
// click.
extern QPoint last_mouse_point;

class Velnor : public QWidget {
 public:
  // What the window receives goes to events.
  explicit Velnor(WindowEvents& events, QWidget* parent = nullptr);

  // Cell geometry in pixels from the screen metrics: W the pair width,
  // w = W / 2 one cell, H the character height and G the gap below it.
  int pair_width() const;
  int cell_width() const { return pair_width() / 2; }
  int char_height() const;
  int row_height() const;
  void set_caret(int row, int column);
  // The caret blinks at the desktop's rate, or stays (CARETBLINK off).
  void set_caret_blink(bool on);
  bool caret_blinking() const;
  void repaint_rows(int first, int last);

  // The caret as scan rows of a cell: its height is the scan rows when they
  // are fewer than 3, else the whole character height; visible -1 hides it.
  void set_cursor_shape(int first_scan, int last_scan, int width_cells, int visible);
  // Zeroes the shape so that the next one is taken whatever it is.
  void reset_cursor_shape();
  // The caret's rectangle in window pixels (empty while hidden).
  QRect caret_rect() const;
  // What an input method is composing: drawn over the cells at the caret,
  // underlined and with its own cursor, until it is committed.
  const QString& preedit() const { return preedit_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }  // Tab is a key

 private:
  void paint_row(class QPainter& painter, int row);
  void draw_pair(QPainter& painter, int column, int y, const unsigned char* cells);
  bool draw_box_glyph(QPainter& painter, int x, int y, unsigned lead, unsigned trail, const QColor& colour);
  void draw_user_glyph(QPainter& painter, int x, int y, unsigned lead, unsigned trail, const QColor& colour);
  void draw_form_feed_symbol(QPainter& painter, int x, int y, const QColor& colour);
  void draw_preedit(QPainter& painter);
  bool mouse_allowed(const QPoint& point, bool blocked_by_mouse_block) const;

  // The screen font follows the metrics' face and size.
  void sync_font();

  WindowEvents& events_;
  QFont font_;
  std::string font_face_;
  int font_pixels_ = 0;
  int caret_row_ = 0, caret_column_ = 0;
  class QTimer* blink_timer_ = nullptr;
  bool blink_ = true;     // CARETBLINK
  bool caret_lit_ = true;  // the blink's phase
  int first_scan_ = 12, last_scan_ = 13, width_cells_ = 1, visible_ = 0;
  int caret_width_ = 8, caret_height_ = 2;
  QString preedit_;
  int preedit_cursor_ = -1;  // characters before the composition's cursor; -1 hidden
};
