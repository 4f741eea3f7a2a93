/*
 * Prints a range of bytes as dump lines, one page per DrawPage call. The drawing area has to be
 * set first, and AssignFromEditor can supply the style; the caller then passes each returned
 * position back as the next first until it lies past last. Lines are read from the editor at
 * drawing time and formatted through Layout and BuildDumpLine.
 */
#include "gui/hex_to_canvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace octrune {

namespace {

// Whole points, as the fit steps through them. A pixel-sized screen font
// becomes the point size it has on the screen, so print keeps its look.
QFont PointSized(QFont font, int screen_dpi) {
  // A pixel-sized font reports a point size of -1. 16 pixels at 96 dpi become 16 * 72 / 96 = 12
  // points.
  if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
    font.setPointSizeF(font.pixelSize() * 72.0 / std::max(1, screen_dpi));
  font.setPointSize(std::max(kMinFontSize, static_cast<int>(std::lround(font.pointSizeF()))));
  return font;
}

}  // namespace

THexToCanvas::THexToCanvas(QObject* parent) : QObject(parent), Font(QStringLiteral("Courier")) {
  Font.setPointSize(12);
  Font.setStyleHint(QFont::Monospace);
  Font.setFixedPitch(true);
}

void THexToCanvas::AssignFromEditor() {
  if (!HexEditor) return;
  Font = PointSized(HexEditor->Font(), HexEditor->logicalDpiY());
  BytesPerColumn = HexEditor->BytesPerColumn();
  OffsetSeparator = HexEditor->OffsetSeparator();
  OffsetDisplay = HexEditor->OffsetDisplay();
  BytesPerLine = HexEditor->BytesPerLine();
  SwapNibbles = HexEditor->Editor().SwapNibbles();
  MemFieldDisplay = odHex;
  MemFieldSeparator = ' ';
  DisplayCharField = true;
  CharFieldSeparator = QChar(0);
}

TDumpLayout THexToCanvas::Layout() const {
  TDumpLayout l;
  l.BytesPerLine = BytesPerLine;
  l.BytesPerColumn = BytesPerColumn;
  l.OffsetDisplay = OffsetDisplay;
  l.OffsetSeparator = OffsetSeparator.unicode();
  l.MemFieldDisplay = MemFieldDisplay;
  l.MemFieldSeparator = MemFieldSeparator.unicode();
  l.DisplayCharField = DisplayCharField;
  l.CharFieldSeparator = CharFieldSeparator.unicode();
  l.SwapNibbles = SwapNibbles;
  // AssignFromEditor doesn't copy these; they are read for each line, so a change in the editor
  // shows in the next line built.
  if (HexEditor) {
    l.Translation = HexEditor->Editor().Translation();
    l.MaskWhiteSpaces = HexEditor->MaskWhiteSpaces();
    l.MaskChar = HexEditor->MaskChar().unicode();
  }
  return l;
}

QString THexToCanvas::LineText(std::int64_t p, std::int64_t last) {
  if (!HexEditor) return {};
  THexEditor& editor = HexEditor->Editor();
  // The offsets are as wide as the editor's longest one, in this style.
  const int offset_length = OffsetLength(
      OffsetDisplay, (HexEditor->RowCount() - 1) * HexEditor->BytesPerLine());
  // The last line may be short: with 16 bytes per line, p 96 and last 99 give 4. Past the end the
  // count isn't positive and nothing is read.
  const std::int64_t count = std::min<std::int64_t>(BytesPerLine, last - p + 1);
  std::string bytes;
  if (count > 0) bytes = editor.BufferFromFile(p, count).value_or(std::string());
  return QString::fromStdString(BuildDumpLine(Layout(), offset_length, p, bytes));
}

std::int64_t THexToCanvas::DrawPage(QPainter& canvas, std::int64_t first,
                                    const std::optional<QString>& footer,
                                    const std::optional<QString>& header, std::int64_t last) {
  if (!HexEditor) return kNoEditor;
  // Empty data makes last -1, so the next test returns before anything is drawn.
  last = std::min(last, HexEditor->Editor().DataSize() - 1);
  if (BytesPerLine <= 0 || first > last) return -1;

  // Serves twice: the font size is fitted to its width, and the loop below writes it first.
  QString line = LineText(first, last);
  canvas.save();
  QPaintDevice* device = canvas.device();
  QFont font = PointSized(Font, device ? device->logicalDpiY() : 96);
  const auto width_at = [&](int size) {
    QFont f = font;
    f.setPointSize(size);
    return QFontMetricsF(f, device).horizontalAdvance(line);
  };
  font.setPointSize(FitFontSize(font.pointSize(), RightX - LeftX, StretchToFit, ShrinkToFit,
                                width_at));
  canvas.setFont(font);
  canvas.setPen(Qt::black);
  const QFontMetrics metrics(font, device);
  const int line_height = LineHeight(metrics.height());
  // TextOut places text by its top; QPainter by its baseline.
  const auto write = [&](int y, const QString& text) {
    canvas.drawText(LeftX, y + metrics.ascent(), text);
  };

  int y = TopY;
  if (header) {
    write(y, *header);
    y += line_height;
  }
  // The drawing area stays as it is, so every page has the same layout.
  const int limit = footer ? BottomY - line_height : BottomY;
  // With TopY 0, BottomY 100, line height 10 and a footer but no header, limit is 90 and nine
  // lines fit; from first 0 at 16 bytes each, p ends at 144 if the data lasts. If no line fits,
  // first comes back unchanged, so a page loop needs room for at least one.
  std::int64_t p = first;
  while (y + line_height <= limit) {
    write(y, line);
    p += BytesPerLine;
    if (p > last) {
      // The step may overshoot: with last 99, p goes from 96 to 112 and is set to 100.
      p = last + 1;
      break;
    }
    line = LineText(p, last);
    y += line_height;
  }
  if (footer) write(BottomY - line_height, *footer);
  canvas.restore();
  return p;
}

}  // namespace octrune
