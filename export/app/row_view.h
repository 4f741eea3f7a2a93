#pragma once
// CRowView: a scroll view of fixed-height rows, one of which may be
// selected, that also prints them. It owns the scrolling, the keys, the
// mouse and the page arithmetic; a derived view says how many rows there
// are, how wide and tall they are and draws each one.
//
// The vertical scroll position is the top row, not a pixel offset, and each
// row is drawn relative to the top of the client area (or of the printed
// page), so no coordinate grows with the table.
#include <QAbstractScrollArea>
#include <QString>

#include "export/core/row_arithmetic.h"

class QFontMetrics;
class QPainter;
class QPrinter;

namespace dabrix {

class CRowView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit CRowView(QWidget* parent = nullptr);

  // Prints every row, as many to a page as fit; false with *error when
  // the printer could not be used.
  bool PrintRows(QPrinter& printer, QString* error);

  // Brings a row into view and repaints it and the previously selected row.
  void RepaintRow(RowIndex row);
  void ComputeRowMetrics(const QFontMetrics& font_metrics);
  void AdjustScrollSizes();
  // The rectangle of a row across the client area (empty when it is out of
  // view).
  QRect RowRectInWindow(RowIndex row) const;
  virtual RowIndex MaxViewableRow() const { return kMaxViewableRow; }

  RowIndex top_row() const;
  int scroll_x() const;
  const RowMetrics& metrics() const { return metrics_; }

  virtual RowIndex ActiveRow() const = 0;
  virtual RowIndex RowCount() const = 0;
  virtual void StepSelection(bool forward) = 0;
  virtual void SelectRow(RowIndex row) = 0;

 protected:
  virtual RowMetrics MeasureRow(const QFontMetrics& font_metrics) = 0;
  // Draws one row whose top is at y; the painter's x runs from the row's
  // start.
  virtual void DrawRow(QPainter& painter, RowIndex row, int y, bool selected) = 0;

  // The rows first..last, the first at y = 0 of the painter; the band of
  // the selected row is filled only on the screen.
  void DrawRows(QPainter& painter, RowRange rows, const QRect& clip, bool printing);
  // While rows are drawn: the first x, in the row's coordinates, right of
  // what the screen or the page shows.
  int DrawnRight() const { return drawn_right_; }

  // Remembers the row count and the selection a first update starts from.
  void RememberState();

  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  RowMetrics metrics_;
  RowIndex previous_selected_ = -1;
  RowIndex previous_count_ = 0;
  RowIndex rows_per_page_ = 1;
  int drawn_right_ = 0;
};

}  // namespace dabrix
