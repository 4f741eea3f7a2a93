#include "export/app/dabrix_view.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

namespace dabrix {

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

RowMetrics CDabrixView::MeasureRow(const QFontMetrics& font_metrics) {
  static const std::vector<std::int16_t> kNoFields;
  return dabrix::MeasureRow(doc_ ? doc_->field_widths() : kNoFields, font_metrics.averageCharWidth(),
                            font_metrics.height());
}

void CDabrixView::DrawRow(QPainter& painter, RowIndex row, int y, bool) {
  if (RowCount() == 0) return;
  const int baseline = y + painter.fontMetrics().ascent();
  const std::vector<std::int64_t> x = FieldPositions(doc_->field_widths(), metrics().char_width);
  // Texts are not clipped to their column: a long value runs on.
  const auto draw_all = [&](const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size() && i < x.size(); ++i)
      painter.drawText(static_cast<int>(x[i]), baseline, QString::fromStdString(texts[i]));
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
  if (doc_ && host_) host_->ShowQueryInBar(doc_->query());
  CRowView::focusInEvent(event);
}

}  // namespace dabrix
