/*
 * Draws the lines, caption bar and title of the current FrameDecoration, converting its cell
 * positions to pixels. The outer frame comes first, then the caption over it, then the highlight
 * and the separators inside. Everything is built from one-pixel lines in a light and a dark
 * colour, whose order makes an outline look raised or sunken.
 */
#include "editor/qt/frame_decorations.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <cstring>

#include "editor/shell/frame_decoration.h"
#include "platform/codec.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kShadow(128, 128, 128);
const QColor kFlat(192, 192, 192);

// style 1 raised, 0 sunken, -1 flat. Each edge ends short of the next one
// the way pen moves do, so the corners keep the colour of the edge drawn first.
void draw_3d_frame(QPainter& p, int left, int top, int right, int bottom, int style) {
  // Sunken is raised with the two colours exchanged; flat uses one colour for both.
  const QColor light = style == 1 ? kWhite : style == 0 ? kShadow : kFlat;
  const QColor dark = style == 1 ? kShadow : style == 0 ? kWhite : kFlat;
  p.setPen(QPen(light, 0));
  p.drawLine(right, top, left, top);
  p.drawLine(left, top, left, bottom - 1);
  p.setPen(QPen(dark, 0));
  p.drawLine(right, top + 1, right, bottom);
  p.drawLine(right, bottom, left + 1, bottom);
}

// count outlines, each one pixel inside the last; style 2: the outermost
// raised, the innermost sunken, those between flat.
void draw_nested_frames(QPainter& p, int left, int top, int right, int bottom, int count, int style) {
  for (int i = 0; i < count; ++i) {
    int s = style;
    // With count 3 the styles run 1, -1, 0 from the outside in; a single outline is raised.
    if (style == 2) s = count == 1 || i == 0 ? 1 : i == count - 1 ? 0 : -1;
    draw_3d_frame(p, left + i, top + i, right - i, bottom - i, s);
  }
}

}  // namespace

void draw_frame_decorations(QPainter& painter, int cell_width, int row_height, bool frame_enabled) {
  const FrameDecoration& d = frame_decoration();
  // Kind 0 also leaves out the highlight and the separators.
  if (d.kind == 0) return;
  const int w = cell_width, band = row_height;
  const int left = d.left * w, top = d.top * band;
  // d.right and d.bottom are the last cells inside the frame, hence the + 1, and the - 1 gives
  // their last pixel: with w 8, columns 2 to 5 span pixels 16 to 47.
  const int right = (d.right + 1) * w - 1, bottom = (d.bottom + 1) * band - 1;
  painter.save();
  // Without this a one-pixel line could be smeared over its neighbours.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  if (d.kind == 2) {
    draw_3d_frame(painter, left, top, right, bottom, 1);
  } else if (d.kind == 1) {
    draw_nested_frames(painter, left, top, right, bottom, 3, 2);
    if (d.title[0] != '\0') {
      const QPalette palette = QApplication::palette();
      const QPalette::ColorGroup group = frame_enabled ? QPalette::Active : QPalette::Inactive;
      const QRect bar(QPoint(left + 3, top + 3), QPoint((d.right + 1) * w - 3, top + band + 3));
      painter.fillRect(bar, palette.color(group, QPalette::Highlight));
      // The length is bounded by the field's size, so a title that fills it without a closing zero
      // is not read past its end.
      const std::string title(d.title, strnlen(d.title, sizeof d.title));
      painter.setPen(palette.color(group, QPalette::HighlightedText));
      painter.drawText(QRect(left + 5, top + 3, bar.width(), band), Qt::AlignLeft | Qt::AlignTop,
                       QString::fromStdString(platform::big5_to_utf8(title)));
    }
  }
  // Row 0 means no highlight. Rows here count from the top of the grid, not of the frame.
  if (d.highlight_row != 0) {
    draw_3d_frame(painter, d.left * w + 3, d.highlight_row * band, (d.right + 1) * w - 4,
                  (d.highlight_row + 1) * band - 1, 1);
  }
  for (const FrameSeparator& s : d.separators) {
    // Row 0 ends the list; entries after it are not drawn.
    if (s.row == 0) break;
    // The groove lies mid-row: with a band of 20, row 5 gets its dark line at 109 and its white
    // one at 110.
    const int y = s.row * band + (band - 1) / 2;
    painter.setPen(QPen(kShadow, 0));
    painter.drawLine(d.left * w + 3, y, (d.right + 1) * w - 4, y);
    painter.setPen(QPen(kWhite, 0));
    painter.drawLine(d.left * w + 3, y + 1, (d.right + 1) * w - 4, y + 1);
  }
  painter.restore();
}
