#pragma once
// CDabrixView: the rows of a document's table or query. Row 0 holds the
// field names, row r >= 1 the record r - 1, each value in its field's
// column as the export formats it, between grid lines. Each column is as
// wide as the widest of its name and its first rows' values (at most 50
// characters, unless the name is longer); a longer value runs into the
// columns to its right.
#include <QString>
#include <vector>

#include "export/app/row_view.h"
#include "export/core/document.h"

namespace dabrix {

class CDabrixView : public CRowView {
  Q_OBJECT
 public:
  CDabrixView(CDabrixDoc& doc, DocumentHost& host, QWidget* parent = nullptr);

  // After the document opened, requeried or closed its table.
  void OnUpdate();
  void OnInitialUpdate();

  // The document is going away: the view shows nothing from now on.
  void Detach();
  DocumentHost* host() const { return host_; }

  RowIndex ActiveRow() const override { return selected_; }
  RowIndex RowCount() const override;
  void StepSelection(bool forward) override;
  void SelectRow(RowIndex row) override;

  // The left edge and width of a field's column for the metrics last
  // computed (the screen's, or the printer's while printing).
  int ColumnLeft(std::size_t field) const { return field < column_left_.size() ? column_left_[field] : 0; }
  int ColumnWidth(std::size_t field) const { return field < column_width_.size() ? column_width_[field] : 0; }

 protected:
  RowMetrics MeasureRow(const QFontMetrics& font_metrics) override;
  void DrawRow(QPainter& painter, RowIndex row, int y, bool selected) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  CDabrixDoc* doc_;
  DocumentHost* host_;
  // The texts the columns are sized to: per field its name and the values
  // of the first rows.
  void SampleColumnTexts();
  void DrawGridLines(QPainter& painter, int y) const;

  RowIndex selected_ = -1;
  bool has_records_ = false;  // the document had a table open at the last update
  std::vector<std::vector<QString>> column_texts_;
  std::vector<int> column_left_;
  std::vector<int> column_width_;
};

}  // namespace dabrix
