#include "export/app/dabrix_view.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace dabrix {

namespace {

// Rows whose values size the columns: enough for most tables to be sized
// by all their rows, few enough for a large one to open at once.
constexpr std::int64_t kSizingRows = 4096;
// Blank space on either side of a value inside its column: a third of a
// character, and at least 3 pixels on the screen (a printer has many more
// pixels to the character).
int cell_padding(int char_width) { return std::max(3, char_width / 3); }
// A column is at most this many characters wide, unless its name is longer.
constexpr int kWidestColumnChars = 50;

QColor grid_colour() { return QColor(0xC0, 0xC0, 0xC0); }

// At most the first characters of a value. Measuring or eliding a value
// of megabytes whole would hold the window for seconds at every paint, and
// a sample of such values would hold gigabytes; what shows of it is its
// start.
QString Beginning(const std::string& text, std::size_t characters) {
  // A character is at most four bytes of UTF-8.
  const std::size_t bytes = std::min(text.size(), 4 * characters);
  QString part = QString::fromUtf8(text.data(), static_cast<qsizetype>(bytes));
  if (part.size() <= static_cast<qsizetype>(characters)) return part;
  part.truncate(static_cast<qsizetype>(characters));
  if (part.back().isHighSurrogate()) part.chop(1);
  return part;
}
// The characters of a value that size its column: a column is at most
// kWidestColumnChars average characters wide, and no character is
// narrower than a sixteenth of the average.
constexpr std::size_t kSizingChars = 16 * kWidestColumnChars;

}  // namespace

CDabrixView::CDabrixView(CDabrixDoc& doc, DocumentHost& host, QWidget* parent)
    : CRowView(parent), doc_(&doc), host_(&host) {}

RowIndex CDabrixView::RowCount() const {
  return doc_ && has_records_ && doc_->connected() ? doc_->row_count() : 0;
}

void CDabrixView::Detach() {
  doc_ = nullptr;
  host_ = nullptr;
  has_records_ = false;
  selected_ = -1;
  viewport()->update();
}

void CDabrixView::OnUpdate() {
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  selected_ = -1;
  has_records_ = doc_ && doc_->connected();
  SampleColumnTexts();
  ComputeRowMetrics(fontMetrics());
  AdjustScrollSizes();
  viewport()->update();
}

void CDabrixView::OnInitialUpdate() {
  RememberState();
  OnUpdate();
}

void CDabrixView::StepSelection(bool forward) {
  selected_ = dabrix::StepSelection(selected_, forward, RowCount(), MaxViewableRow());
  RepaintRow(selected_);
}

void CDabrixView::SelectRow(RowIndex row) {
  selected_ = dabrix::SelectRow(selected_, row, RowCount(), MaxViewableRow());
  RepaintRow(selected_);
}

void CDabrixView::SampleColumnTexts() {
  column_texts_.clear();
  if (!has_records_) return;
  for (const std::string& name : doc_->field_names()) column_texts_.push_back({QString::fromStdString(name)});
  const std::int64_t rows = std::min<std::int64_t>(doc_->row_count() - 1, kSizingRows);
  for (std::int64_t r = 0; r < rows; ++r) {
    const RecordRow record = doc_->ReadRecordRow(r);
    if (record.status == RecordRow::kDeleted) continue;
    if (record.status != RecordRow::kRecord) break;
    for (std::size_t i = 0; i < record.texts.size() && i < column_texts_.size(); ++i)
      column_texts_[i].push_back(Beginning(record.texts[i], kSizingChars));
  }
}

RowMetrics CDabrixView::MeasureRow(const QFontMetrics& font_metrics) {
  RowMetrics m = dabrix::MeasureRow({}, font_metrics.averageCharWidth(), font_metrics.height());
  column_left_.clear();
  column_width_.clear();
  int x = 0;
  for (const std::vector<QString>& texts : column_texts_) {
    const int name = font_metrics.horizontalAdvance(texts.front());
    int widest = 0;
    for (std::size_t i = 1; i < texts.size(); ++i) widest = std::max(widest, font_metrics.horizontalAdvance(texts[i]));
    const int width =
        std::max(name, std::min(widest, kWidestColumnChars * m.char_width)) + 2 * cell_padding(m.char_width) + 1;
    column_left_.push_back(x);
    column_width_.push_back(width);
    x += width;
  }
  m.row_width = x;
  return m;
}

void CDabrixView::DrawGridLines(QPainter& painter, int y) const {
  const int bottom = y + metrics().row_height - 1;
  painter.save();
  painter.setPen(grid_colour());
  for (std::size_t i = 0; i < column_left_.size(); ++i) {
    const int right = column_left_[i] + column_width_[i] - 1;
    painter.drawLine(right, y, right, bottom);
  }
  painter.drawLine(0, bottom, metrics().row_width - 1, bottom);
  painter.restore();
}

void CDabrixView::DrawRow(QPainter& painter, RowIndex row, int y, bool) {
  if (RowCount() == 0) return;
  const int baseline = y + painter.fontMetrics().ascent();
  // Each value at its column, whole: one wider than the column runs into
  // the columns to its right, as far as the screen or the page shows.
  const auto draw_all = [&](const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size() && i < column_left_.size(); ++i) {
      const int x = column_left_[i] + cell_padding(metrics().char_width);
      // Every character is at least a pixel wide: what lies past the shown
      // pixels is not taken from the value.
      const int room = DrawnRight() - x;
      if (room <= 0) continue;
      painter.drawText(x, baseline, Beginning(texts[i], static_cast<std::size_t>(room) + 1));
    }
    DrawGridLines(painter, y);
  };
  if (row == 0) {
    draw_all(doc_->field_names());
    return;
  }
  const RecordRow record = doc_->ReadRecordRow(row - 1);
  switch (record.status) {
    case RecordRow::kRecord: draw_all(record.texts); break;
    case RecordRow::kDeleted: painter.drawText(0, baseline, QStringLiteral("**RECORD DELETED**")); break;
    default: break;  // past the end, or the engine failed: the row count has shrunk
  }
}

void CDabrixView::focusInEvent(QFocusEvent* event) {
  if (doc_ && host_) host_->ShowQueryOnFocus(doc_->query());
  CRowView::focusInEvent(event);
}

}  // namespace dabrix
