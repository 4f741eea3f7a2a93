#pragma once
// The edit window: paints the display cells of the cell grid, one cell per
// byte at a fixed advance, a Big5 character across its two cells, runs of
// equal attribute on their background, and the caret at the bottom of its
// row. Keys and composed text go to the platform event queue.
#include <QFont>
#include <QWidget>

class Velnor : public QWidget {
 public:
  explicit Velnor(QWidget* parent = nullptr);

  // Cell geometry in pixels: w = half the pair width, the row band H + G.
  int cell_width() const { return pair_width_ / 2; }
  int row_height() const { return char_height_ + line_gap_; }
  void set_caret(int row, int column);
  void repaint_rows(int first, int last);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  bool focusNextPrevChild(bool) override { return false; }  // Tab is a key

 private:
  void paint_row(class QPainter& painter, int row);
  bool draw_box_glyph(QPainter& painter, int x, int y, unsigned lead, unsigned trail, const QColor& colour);

  QFont font_;
  int pair_width_ = 16, char_height_ = 16, line_gap_ = 2;
  int caret_row_ = 0, caret_column_ = 0;
};
