#pragma once
// The thumbnail cell (140 x 120): where a picture goes in it, how the cell
// and the picture's frame are drawn, and the size of the preview.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

namespace pictavo {

inline constexpr int ThumbWidth = 140;
inline constexpr int ThumbHeight = 120;

// A rectangle as left, top, right, bottom; right and bottom are outside it.
struct PicRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const PicRect&, const PicRect&) = default;
};

// Where a w x h picture is drawn in the cell: scaled to the cell's width
// (wide pictures) or height (tall ones) with a margin of 10, or, when it
// fits, centred at its own size with a margin of 5.
PicRect thumbnail_rect(int w, int h);

// The rectangle actually drawn into: a very flat, very narrow or tiny
// picture gives a rectangle whose sides cross; it is drawn upright in the
// same band, at least one pixel each way, instead of mirrored.
QRect drawing_rect(const PicRect& r);

// The size the picture is drawn at in its cell.
inline QSize thumbnail_picture_size(QSize natural) {
  return drawing_rect(thumbnail_rect(natural.width(), natural.height())).size();
}

// Draws one cell: face colour, raised border, the picture stretched into its
// rectangle and a sunken frame around it. picture may already be at the
// rectangle's size (then it is copied without scaling).
QImage make_thumb_cell(const QImage& picture, QSize natural, QColor face);

// A cell for a file whose type is known but cannot be shown: the raised
// border and the given words in the middle.
QImage make_note_cell(const QString& note, QColor face);

// The preview's size: at most 180 wide (wide pictures) or 150 high.
QSize fit_preview(QSize picture);

}  // namespace pictavo
