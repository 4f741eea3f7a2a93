/*
 * Works out where a picture goes in a thumbnail cell and paints that cell. The size goes through
 * thumbnail_rect, whose sides may cross, then through drawing_rect, which puts them in order;
 * make_thumb_cell paints into the result. Both kinds of cell start from the same bordered blank,
 * and fit_preview is separate arithmetic for the preview.
 */
#include "browser/core/thumbnail.h"

#include <QPainter>

namespace pictavo {

namespace {

constexpr int W = ThumbWidth;
constexpr int H = ThumbHeight;

// A length scaled by a single-precision factor, cut to an integer.
int scale(int length, float factor) { return static_cast<int>(static_cast<float>(length) * factor); }

// Black goes on the bottom and right, then white on the top and left. The white lines come last,
// so the two corners they share with the black ones end up white.
QImage blank_cell(QColor face) {
  QImage cell(W, H, QImage::Format_RGB32);
  cell.fill(face);
  QPainter p(&cell);
  p.setPen(Qt::black);
  p.drawLine(W - 1, H - 1, 0, H - 1);
  p.drawLine(W - 1, 0, W - 1, H - 1);
  p.setPen(Qt::white);
  p.drawLine(0, 0, W - 1, 0);
  p.drawLine(0, H - 1, 0, 0);
  return cell;
}

}  // namespace

// Square pictures take the tall branch. 1400 x 700 gives a = 70 and b = 25, so {10, 35, 129, 85};
// 600 x 1200 gives a = 60 and b = 40, so {50, 10, 90, 109}. A 100 x 80 picture takes the last
// branch and gets {25, 25, 115, 95}, which is 90 x 70.
PicRect thumbnail_rect(int w, int h) {
  if (w > h && w >= W) {
    const int a = scale(W, static_cast<float>(h) / static_cast<float>(w));
    const int b = (H - a) / 2;
    return {10, b + 10, W - 11, b + a - 10};
  }
  if (w <= h && h >= H) {
    const int a = scale(H, static_cast<float>(w) / static_cast<float>(h));
    const int b = (W - a) / 2;
    return {b + 10, 10, b + a - 10, H - 11};
  }
  const int x = (W - w) / 2;
  const int y = (H - h) / 2;
  return {x + 5, y + 5, x + w - 5, y + h - 5};
}

// 1024 x 128 gives a = 17 and b = 51, so top 61 lies below bottom 58; ordering the sides makes it
// a band 3 high starting at 58. Equal sides are widened to one pixel, since an empty rectangle
// would show nothing.
QRect drawing_rect(const PicRect& r) {
  int left = std::min(r.left, r.right), right = std::max(r.left, r.right);
  int top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
  if (right == left) ++right;
  if (bottom == top) ++bottom;
  return QRect(left, top, right - left, bottom - top);
}

// The rectangle comes from natural, not from picture's own size, because picture may have been
// decoded smaller. The result is the same size that thumbnail_picture_size gives for natural.
QImage make_thumb_cell(const QImage& picture, QSize natural, QColor face) {
  QImage cell = blank_cell(face);
  const QRect r = drawing_rect(thumbnail_rect(natural.width(), natural.height()));
  QPainter p(&cell);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(r, picture);
  // The sunken frame one pixel outside the picture.
  const int L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height();
  // R and B are left + width and top + height, one more than QRect::right() and bottom() would
  // give. The colours are the reverse of the cell border's, which makes the frame look sunken.
  p.setPen(Qt::white);
  p.drawLine(R + 1, B + 1, L - 1, B + 1);
  p.drawLine(R + 1, T - 1, R + 1, B + 1);
  p.setPen(Qt::black);
  p.drawLine(L - 1, T - 1, R + 1, T - 1);
  p.drawLine(L - 1, B + 1, L - 1, T - 1);
  return cell;
}

QImage make_note_cell(const QString& note, QColor face) {
  QImage cell = blank_cell(face);
  QPainter p(&cell);
  p.setPen(Qt::darkGray);
  p.drawText(QRect(8, 8, W - 16, H - 16), Qt::AlignCenter | Qt::TextWordWrap, note);
  return cell;
}

// Limits the longer side and does not enlarge: 360 x 100 becomes 180 x 50, and 100 x 300 becomes
// 50 x 150. The max with 1 keeps a very thin picture from being cut to zero, and an empty size
// gives an invalid one.
QSize fit_preview(QSize picture) {
  const int w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0) return {};
  if (w > h) {
    if (w > 180) return {180, std::max(1, scale(h, 180.0f / static_cast<float>(w)))};
    return picture;
  }
  if (h > 150) return {std::max(1, scale(w, 150.0f / static_cast<float>(h))), 150};
  return picture;
}

}  // namespace pictavo
