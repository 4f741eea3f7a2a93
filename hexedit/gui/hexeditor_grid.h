#pragma once
// THexEditorGrid: the visible side of THexEditor. One row per line of
// bytes: an offset column, a marker column, one column per hex digit, a gap
// and one column per character; painted cell by cell from the model's read
// window, with a caret, keyboard and mouse navigation, selection and typing.
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dump_line.h"
#include "core/hexeditor.h"

namespace octrune {

enum TCaretStyle { csFull, csLeftLine, csBottomLine };
enum TEncodingStandard { esAnsi, esBig5 };

// The colour set of the grid.
struct TColors {
  QColor Background;
  QColor PositionBackground{128, 0, 0};
  QColor PositionText{255, 255, 255};
  QColor ChangedBackground{255, 255, 168};
  QColor ChangedText{128, 0, 0};
  QColor CursorFrame{0, 0, 128};
  QColor Offset{0, 0, 0};
  QColor OddColumn{0, 0, 255};
  QColor EvenColumn{0, 0, 128};
  // Every channel inverted: the text of selected hex digits.
  static QColor Inverted(const QColor& c) {
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
  }
};

class THexEditorGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit THexEditorGrid(const std::filesystem::path& temp_folder, QWidget* parent = nullptr);

  THexEditor& Editor() { return editor_; }
  const QString& LastError() const { return last_error_; }

  // ---- Display properties
  int BytesPerLine() const { return bytes_per_line_; }
  // 1 to 256; other values leave everything as it was and return false
  // (Editor().LastError() says "Invalid BytesPerLine argument").
  bool SetBytesPerLine(int value);
  int BytesPerColumn() const { return bytes_per_column_; }
  void SetBytesPerColumn(int value);
  TOffsetDisplayStyle OffsetDisplay() const { return offset_display_; }
  void SetOffsetDisplay(TOffsetDisplayStyle value);
  QChar OffsetSeparator() const { return offset_separator_; }
  void SetOffsetSeparator(QChar value);
  bool ShowMarkerColumn() const { return show_marker_column_; }
  void SetShowMarkerColumn(bool value);
  TCaretStyle CaretStyle() const { return caret_style_; }
  void SetCaretStyle(TCaretStyle value);
  bool AutoCaretMode() const { return auto_caret_mode_; }
  void SetAutoCaretMode(bool value);
  bool FocusFrame() const { return focus_frame_; }
  void SetFocusFrame(bool value);
  bool MaskWhiteSpaces() const { return mask_white_spaces_; }
  void SetMaskWhiteSpaces(bool value);
  QChar MaskChar() const { return mask_char_; }
  void SetMaskChar(QChar value);
  TEncodingStandard EncodingStandard() const { return encoding_; }
  void SetEncodingStandard(TEncodingStandard value);
  bool WantTabs() const { return want_tabs_; }
  void SetWantTabs(bool value) { want_tabs_ = value; }
  const TColors& Colors() const { return colors_; }
  void SetColors(const TColors& value);
  QFont Font() const { return font(); }
  void SetFont(const QFont& value);
  int GridLineWidth() const { return grid_line_width_; }
  void SetGridLineWidth(int value);

  // ---- Geometry
  std::int64_t RowCount() const;
  int ColumnCount() const { return 3 * bytes_per_line_ + 3; }
  std::int64_t TopRow() const { return top_row_; }
  int VisibleRows() const;
  // Characters of the offset column, for the offset of the last row.
  int OffsetLength() const;
  int CursorColumn() const;
  std::int64_t CursorRow() const;
  // The text a cell shows (what paint draws), for the offset, marker, hex
  // and character columns; a Big5 character stands in both of its cells.
  QString CellText(int column, std::int64_t row);
  // Sets the caret into the column and row (the grid's own move, with the
  // checks of a click or a key).
  void MoveToCell(int column, std::int64_t row, bool extend);

  // The bytes that text stands for in the data: single bytes where the
  // view's character set has them, else Big5. A character with neither is
  // left out and added to *refused.
  std::string BytesOfText(const QString& text, QString* refused = nullptr) const;
  // The bytes of text's first characters that fit in room bytes, whole.
  std::string WholeCharactersWithin(const QString& text, std::int64_t room) const;

  // After a file is loaded, saved or replaced: relayout and repaint.
  void DataChanged();

 signals:
  // The control's state notification: cursor, selection, size, mode,
  // modified or undo state changed. Arrives after the operation, merged.
  void StateChanged();
  // Keys go to the owner first (the main window handles Ctrl+A).
  void KeyDown(QKeyEvent* event, bool& handled);
  // Typed characters that have no code in the data (no Big5 code, nor a
  // single byte of the view): they were not typed.
  void CharactersRefused(const QString& characters);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool focusNextPrevChild(bool next) override;
  bool event(QEvent* event) override;

 private:
  void PostStateChanged();
  void DeliverStateChanged();
  void RecomputeColumns();
  void UpdateScrollBars();
  void EnsureCursorVisible();
  QString OffsetText(std::int64_t row) const;
  int ColumnX(int column) const { return column_x_[static_cast<size_t>(column)]; }
  int ColumnWidth(int column) const;
  bool IsHexColumn(int column) const { return column >= 2 && column < 2 * bytes_per_line_ + 2; }
  bool IsCharColumn(int column) const { return column > 2 * bytes_per_line_ + 2; }
  std::int64_t ByteOfCell(int column, std::int64_t row) const;
  int HexColumnOf(std::int64_t pos, int nibble) const;
  int CharColumnOf(std::int64_t pos) const;
  void MoveTo(std::int64_t pos, bool char_area, int nibble, bool extend);
  void TypeText(const QString& text);
  // Roles of the bytes in [first, last]: 0 single, 1 lead, 2 trail.
  void ParseBig5(std::int64_t first, std::int64_t last);
  int Big5Role(std::int64_t pos) const;
  QString CharacterOf(std::int64_t pos);
  // CellText with the Big5 roles parsed for this paint.
  QString PaintedText(int column, std::int64_t row);
  int ColumnAt(int x) const;

  THexEditor editor_;
  QString last_error_;
  int bytes_per_line_ = 16;
  int bytes_per_column_ = 2;
  TOffsetDisplayStyle offset_display_ = odHex;
  QChar offset_separator_ = ':';
  bool show_marker_column_ = true;
  TCaretStyle caret_style_ = csFull;
  bool auto_caret_mode_ = true;
  bool focus_frame_ = true;
  bool mask_white_spaces_ = true;
  QChar mask_char_ = '.';
  TEncodingStandard encoding_ = esAnsi;
  bool want_tabs_ = true;
  TColors colors_;
  int grid_line_width_ = 0;

  int char_width_ = 8;
  int row_height_ = 16;
  std::vector<int> column_x_;
  std::int64_t top_row_ = 0;
  std::int64_t scroll_scale_ = 1;  // rows per scroll-bar step on huge files
  bool state_posted_ = false;
  // Where the cursor stood when the grid last showed it: a move made
  // elsewhere (Find, Goto, a jump) scrolls it into view.
  std::int64_t shown_cursor_ = 0;
  bool mouse_selecting_ = false;

  std::int64_t big5_first_ = -1;
  std::vector<std::uint8_t> big5_roles_;
  std::vector<std::uint8_t> big5_bytes_;
};

}  // namespace octrune
