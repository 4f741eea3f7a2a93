#pragma once
// THexToCanvas: renders the data of a hex editor as lines of text onto any
// paint device (printer, PDF, bitmap), page by page. The line text and the
// fitting arithmetic are plain functions (core/dump_line.h); this draws.
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/dump_line.h"
#include "gui/hexeditor_grid.h"

class QPainter;

namespace octrune {

class THexToCanvas : public QObject {
  Q_OBJECT

 public:
  // DrawPage's answer without an editor: ends any page loop.
  static constexpr std::int64_t kNoEditor = std::numeric_limits<std::int64_t>::max();

  explicit THexToCanvas(QObject* parent = nullptr);

  // The source; forgotten by itself when the editor is destroyed.
  QPointer<THexEditorGrid> HexEditor;
  QFont Font;
  int BytesPerLine = 16;
  int BytesPerColumn = 2;
  TOffsetDisplayStyle OffsetDisplay = odHex;
  QChar OffsetSeparator = ':';
  TOffsetDisplayStyle MemFieldDisplay = odHex;
  QChar MemFieldSeparator = ';';
  bool DisplayCharField = true;
  QChar CharFieldSeparator = QChar(0);
  bool ShrinkToFit = true;
  bool StretchToFit = true;
  bool SwapNibbles = false;

  // The drawing area on the canvas, set before drawing.
  int TopY = 0, LeftX = 0, BottomY = 0, RightX = 0;

  // Takes the editor's font, column width, offset style and separator,
  // line width and nibble order; values in hex with a space after them, and
  // the character field without a separator.
  void AssignFromEditor();

  // Draws the lines from byte first up to byte last (clipped to the data)
  // that fit into the drawing area, with the header on top and the footer at
  // the bottom when given. Returns the first byte not drawn (last + 1 when
  // all were), -1 when BytesPerLine is not positive or first is past last,
  // kNoEditor without an editor.
  std::int64_t DrawPage(QPainter& canvas, std::int64_t first, const std::optional<QString>& footer,
                        const std::optional<QString>& header, std::int64_t last);

  // The text of the line starting at byte p (for a data ending at last).
  QString LineText(std::int64_t p, std::int64_t last);

 private:
  TDumpLayout Layout() const;
};

}  // namespace octrune
