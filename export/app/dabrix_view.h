#pragma once
// CDabrixView: the rows of a document's table or query. Row 0 holds the
// field names, row r >= 1 the record r - 1, each value at its field's
// column as the export formats it.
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

 protected:
  RowMetrics MeasureRow(const QFontMetrics& font_metrics) override;
  void DrawRow(QPainter& painter, RowIndex row, int y, bool selected) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  CDabrixDoc* doc_;
  DocumentHost* host_;
  RowIndex selected_ = -1;
  bool has_records_ = false;  // the document had a table open at the last update
};

}  // namespace dabrix
