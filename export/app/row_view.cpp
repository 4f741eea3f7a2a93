/*
 * Turns rows into pixels and back for a scrolling list, and sends the same row-drawing loop to the
 * screen or to a printer. The scroll bars hold the position, so painting, hit testing and
 * repainting start from the top row they report. A derived view supplies the row count, the
 * selection and the drawing of a row. Row metrics must be measured before anything is sized,
 * painted or clicked, because the arithmetic here relies on the row height.
 */
#include "export/app/row_view.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

namespace dabrix {

namespace {
const QString kExceeded = QStringLiteral("You have exceeded the storage capacity of the scrolling view");
}

CRowView::CRowView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
}

RowIndex CRowView::top_row() const { return verticalScrollBar()->value(); }
int CRowView::scroll_x() const { return horizontalScrollBar()->value(); }

// Stores the new metrics only; the scroll bars keep their old ranges until AdjustScrollSizes runs.
void CRowView::ComputeRowMetrics(const QFontMetrics& font_metrics) { metrics_ = MeasureRow(font_metrics); }

void CRowView::AdjustScrollSizes() {
  const QSize client = viewport()->size();
  // The qualifier is needed: inside the class the plain name finds this method, not the free
  // function.
  const ScrollSizes s =
      dabrix::AdjustScrollSizes(metrics_, RowCount(), client.width(), client.height(), MaxViewableRow());
  verticalScrollBar()->setRange(0, static_cast<int>(s.max_top_row));
  verticalScrollBar()->setPageStep(static_cast<int>(s.page_rows));
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setRange(0, s.max_x);
  horizontalScrollBar()->setPageStep(s.page_x);
  horizontalScrollBar()->setSingleStep(s.line_x);
}

void CRowView::RememberState() {
  previous_count_ = RowCount();
  previous_selected_ = ActiveRow();
}

// The row at the bottom edge counts as shown even when cut off. With rows 20 high, a viewport 110
// high and top row 10, row 15 gives y = 100, while row 16 gives an empty rectangle.
QRect CRowView::RowRectInWindow(RowIndex row) const {
  const RowIndex shown = row - top_row();
  if (shown < 0 || shown > viewport()->height() / metrics_.row_height) return {};
  return QRect(0, static_cast<int>(shown) * metrics_.row_height, viewport()->width(), metrics_.row_height);
}

void CRowView::RepaintRow(RowIndex row) {
  // The ranges must grow before the scroll below, since a scroll bar clamps its value to its range
  // and a newly added row would stay out of reach.
  if (RowCount() != previous_count_) {
    AdjustScrollSizes();
    previous_count_ = RowCount();
  }
  const RowIndex top = TopRowToShow(row, top_row(), viewport()->height(), metrics_.row_height);
  if (top != top_row()) {
    verticalScrollBar()->setValue(static_cast<int>(std::min<RowIndex>(top, kMaxViewableRow)));
    viewport()->update();
  }
  viewport()->update(RowRectInWindow(row));
  // The old row's place is worked out from the top row after any scroll; if it is out of view, the
  // empty rectangle repaints nothing.
  if (ActiveRow() != previous_selected_) {
    viewport()->update(RowRectInWindow(previous_selected_));
    previous_selected_ = ActiveRow();
  }
}

void CRowView::DrawRows(QPainter& painter, RowRange rows, const QRect& clip, bool printing) {
  // QRect::right() is the last pixel inside, so a clip from 0 that is 300 wide gives 300 here.
  drawn_right_ = clip.right() + 1;
  const RowIndex selected = ActiveRow();
  const RowIndex max_viewable = MaxViewableRow();
  const QPalette& colours = palette();
  int y = 0;
  for (RowIndex row = rows.first; row <= rows.last; ++row, y += metrics_.row_height) {
    // The last viewable row gives its place to the message: with a limit of 1000, rows up to 998
    // are drawn and row 999 shows the text.
    if (row >= max_viewable - 1) {
      painter.setPen(colours.color(QPalette::Text));
      painter.drawText(0, y + painter.fontMetrics().ascent(), kExceeded);
      break;
    }
    const bool is_selected = row == selected;
    if (!printing) {
      const QRect band(clip.left(), y, clip.width(), metrics_.row_height);
      painter.fillRect(band, colours.color(is_selected ? QPalette::Highlight : QPalette::Base));
      painter.setPen(colours.color(is_selected ? QPalette::HighlightedText : QPalette::Text));
    } else {
      painter.setPen(Qt::black);
    }
    DrawRow(painter, row, y, is_selected && !printing);
  }
}

void CRowView::paintEvent(QPaintEvent* event) {
  if (RowCount() == 0) return;
  QPainter painter(viewport());
  painter.setFont(font());
  const QRect clip = event->rect();
  // Rows relative to the top row: the band the clip box covers.
  const RowRange touched = RowRangeOfRect(clip.top(), clip.bottom() + 1, metrics_.row_height, true, RowCount() - top_row());
  RowRange rows{touched.first + top_row(), touched.last + top_row()};
  if (rows.last < rows.first) return;
  // Moves the origin to the first touched row, as DrawRows counts y from 0. The clip is shifted in
  // x alone because DrawRows reads only its horizontal extent.
  painter.translate(-scroll_x(), static_cast<int>(touched.first) * metrics_.row_height);
  DrawRows(painter, rows, clip.translated(scroll_x(), 0), false);
}

void CRowView::keyPressEvent(QKeyEvent* event) {
  const bool taller = RowCount() * metrics_.row_height > viewport()->height();
  const bool wider = metrics_.row_width > viewport()->width();
  switch (event->key()) {
    case Qt::Key_Home: SelectRow(0); break;
    case Qt::Key_End: SelectRow(LastSelectableRow(RowCount(), MaxViewableRow())); break;
    case Qt::Key_Up: StepSelection(false); break;
    case Qt::Key_Down: StepSelection(true); break;
    // The page and arrow keys below scroll without moving the selection.
    case Qt::Key_PageUp:
      if (taller) verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
      break;
    case Qt::Key_PageDown:
      if (taller) verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
      break;
    case Qt::Key_Left:
      if (wider) horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case Qt::Key_Right:
      if (wider) horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    // Returns before accept(), leaving the base class to decide what becomes of the key.
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void CRowView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return;
  const RowIndex row = RowAtPoint(event->position().toPoint().y(), top_row(), metrics_.row_height);
  // A click below the last row selects nothing; in an empty view the bound is -1.
  if (row <= RowCount() - 1) SelectRow(row);
}

void CRowView::resizeEvent(QResizeEvent* event) {
  AdjustScrollSizes();
  QAbstractScrollArea::resizeEvent(event);
}

bool CRowView::PrintRows(QPrinter& printer, QString* error) {
  QPainter painter;
  if (!painter.begin(&printer)) {
    if (error) *error = QStringLiteral("Cannot print: the printer could not be started.");
    return false;
  }
  painter.setFont(QFont(font(), &printer));
  // Drawing reads metrics_, so it holds printer measurements until the end of this method. The
  // failure return above comes before this change and has nothing to restore.
  ComputeRowMetrics(painter.fontMetrics());
  const QRect page(0, 0, printer.width(), printer.height());
  const PrintPages pages = PaginateRows(page.height(), metrics_.row_height, RowCount(), MaxViewableRow());
  rows_per_page_ = pages.rows_per_page;
  for (RowIndex p = 1; p <= pages.page_count; ++p) {
    if (p > 1) printer.newPage();
    // Clips to whole rows: 33 rows of 30 on a page 1000 high give a band of 990. The minimum keeps
    // a row taller than the page within it.
    const QRect band(0, 0, page.width(), static_cast<int>(std::min<RowIndex>(rows_per_page_ * metrics_.row_height, page.height())));
    painter.save();
    painter.setClipRect(band);
    DrawRows(painter, PageRows(pages, p, RowCount()), band, true);
    painter.restore();
  }
  painter.end();
  // Puts the screen metrics back; without this, painting and clicks would use the printer's row
  // height.
  ComputeRowMetrics(fontMetrics());
  return true;
}

}  // namespace dabrix
