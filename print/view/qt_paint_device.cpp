/*
 * Draws page-pixel shapes and Big5 text through a QPainter that it only refers to, so the painter
 * must outlive the device. The caller sets the transform with map_page; pen and brush then stay in
 * the painter until changed and shape the lines, rectangles, polygons and arcs, while fill_rect,
 * text and image bring their own colours. Text goes out one character at a time on a fixed grid,
 * and characters of vertical faces take a separate path that turns them inside their cells.
 */
#include "qt_paint_device.h"

#include <QFontMetricsF>
#include <QImage>

#include "platform/codec.h"
#include "vertical_forms.h"

namespace prentis {

namespace {

QColor qcolour(const Colour& c) { return QColor(c.r, c.g, c.b); }

// Right and bottom lie just outside a Rect, but a QRect made from two points includes both: left
// 10 and right 20 cover pixels 10 to 19.
QRect qrect(const Rect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

}  // namespace

void QtPaintDevice::map_page(QPainter& painter, double ddx, double ddy, double vdx, double vdy,
                             QPointF offset, double zoom) {
  // Starting from the identity keeps mappings from piling up from page to page. Points are scaled
  // first and moved second, so the offset stays in device pixels at any zoom: 300 to 600 dpi at
  // zoom 0.5 gives a factor of 1.
  painter.resetTransform();
  painter.translate(offset);
  painter.scale(zoom * vdx / ddx, zoom * vdy / ddy);
}

QBrush qt_brush(const Brush& b) {
  if (b.kind == BrushKind::None) return Qt::NoBrush;
  if (b.kind == BrushKind::Solid) return QBrush(qcolour(b.colour));
  static constexpr Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                              Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
  // Wraps any hatch number into the six patterns, negative ones too: 7 gives index 1 and -1 gives
  // index 5.
  return QBrush(qcolour(b.colour), kHatch[(b.hatch % 6 + 6) % 6]);
}

QFont qt_device_font(const DeviceFont& df) {
  QFont font(QString::fromStdString(df.family));
  font.setPixelSize(std::max(1, df.height));
  font.setBold(df.bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  // Width is that of a half-width character, so twice the width over the height gives the
  // percentage: 12 by 24 is 100, unstretched. Width 0 leaves the face's own proportions.
  if (df.width > 0 && df.height > 0) font.setStretch(std::clamp(200 * df.width / df.height, 1, 4000));
  return font;
}

void QtPaintDevice::set_pen(const Pen& pen) {
  if (pen.style == PenStyle::None) {
    p_.setPen(Qt::NoPen);
    return;
  }
  QPen q(qcolour(pen.colour));
  // Qt draws a pen of width 0 one device pixel wide whatever the transform; at least 1 makes thin
  // lines scale with the page.
  q.setWidth(std::max(1, pen.width));
  switch (pen.style) {
    case PenStyle::Dot: q.setStyle(Qt::DotLine); break;
    case PenStyle::Dash: q.setStyle(Qt::DashLine); break;
    case PenStyle::DashDot: q.setStyle(Qt::DashDotLine); break;
    case PenStyle::DashDotDot: q.setStyle(Qt::DashDotDotLine); break;
    default: q.setStyle(Qt::SolidLine); break;
  }
  switch (pen.cap) {
    case PenCap::Round: q.setCapStyle(Qt::RoundCap); break;
    case PenCap::Flat: q.setCapStyle(Qt::FlatCap); break;
    default: q.setCapStyle(Qt::SquareCap); break;
  }
  p_.setPen(q);
}

void QtPaintDevice::set_brush(const Brush& b) { p_.setBrush(qt_brush(b)); }

// QPainter has no current point, so at_ holds it: each call starts where the last line ended or
// where move_to put it.
void QtPaintDevice::line_to(Point to) {
  p_.drawLine(QPoint(at_.x, at_.y), QPoint(to.x, to.y));
  at_ = to;
}

void QtPaintDevice::fill_rect(const Rect& r, const Brush& b) {
  if (b.kind == BrushKind::None) return;
  p_.fillRect(qrect(r), qt_brush(b));
}

void QtPaintDevice::rectangle(const Rect& r) { p_.drawRect(qrect(r)); }

bool QtPaintDevice::polygon(const std::vector<Point>& pts) {
  if (pts.empty()) return false;
  QPolygon poly;
  for (const auto& pt : pts) poly << QPoint(pt.x, pt.y);
  // With winding fill, parts that an outline going round the same way covers twice stay filled
  // instead of becoming holes.
  p_.drawPolygon(poly, Qt::WindingFill);
  return true;
}

void QtPaintDevice::arc(const Rect& box, Point start, Point end) {
  const auto pts = arc_points(box, start, end);
  QPolygon poly;
  for (const auto& pt : pts) poly << QPoint(pt.x, pt.y);
  p_.drawPolyline(poly);
}

void QtPaintDevice::text(int x, int y, std::string_view big5, int advance, const DeviceFont& df,
                         const TextStyle& style) {
  if (df.height <= 0) return;
  if (style.opaque) p_.fillRect(qrect(style.box), qcolour(style.background));
  const QFont font = qt_device_font(df);
  p_.save();
  p_.setFont(font);
  p_.setPen(qcolour(style.colour));
  // y is the top of the line, while drawText expects the baseline.
  const qreal ascent = QFontMetricsF(font).ascent();
  // A vertical face's characters, turned: upright each glyph is a square of
  // the character's height.
  DeviceFont square = df;
  square.width = 0;
  const QFont turned = qt_device_font(square);
  const QFontMetricsF turned_metrics(turned);
  int cx = x;
  for (std::size_t i = 0; i < big5.size();) {
    const unsigned char c = static_cast<unsigned char>(big5[i]);
    // A byte from 0x81 up takes the next one with it. A lead byte left alone at the end is not
    // drawn but still moves the position.
    const std::size_t n = (c >= 0x81 && i + 1 < big5.size()) ? 2 : 1;
    if (c != ' ' && (n == 2 || c < 0x80)) {
      const std::string utf8 = platform::big5_to_utf8(big5.substr(i, n));
      const QString character = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
      if (df.vertical && n == 2) turned_character(cx, y, character, df, turned, turned_metrics);
      else p_.drawText(QPointF(cx, y + ascent), character);
    }
    // The advance counts per byte, not per glyph, which keeps columns aligned whatever the font
    // measures: with advance 10, a two-byte character moves 20.
    cx += advance * static_cast<int>(n);
    i += n;
  }
  p_.restore();
}

void QtPaintDevice::turned_character(int x, int y, const QString& character, const DeviceFont& df,
                                     const QFont& font, const QFontMetricsF& metrics) {
  // The cell: two half-widths along the line, one character high.
  const qreal along = df.width > 0 ? 2.0 * df.width : df.height;
  const qreal across = df.height;
  QString shown = character;
  if (const QList<uint> code = character.toUcs4(); code.size() == 1) {
    // The vertical form replaces the character only if the font has a glyph for it; otherwise the
    // ordinary glyph is turned.
    const char32_t form = vertical_form(code.front());
    if (form != code.front() && metrics.inFontUcs4(form)) shown = QString::fromUcs4(&form, 1);
  }
  // A quarter turn to the left lays the glyph's top towards the start of
  // the line, and its own height becomes the cell's length along the line.
  p_.save();
  p_.setFont(font);
  // Turning about the cell's centre keeps the glyph inside its cell.
  p_.translate(x + along / 2, y + across / 2);
  p_.rotate(-90);
  // After the turn the y axis runs along the line, so this stretches the glyph to the cell's
  // length: width 24 and height 24 give 48 / 24 = 2.
  p_.scale(1, along / across);
  p_.drawText(QPointF(-metrics.horizontalAdvance(shown) / 2, (metrics.ascent() - metrics.descent()) / 2), shown);
  p_.restore();
}

void QtPaintDevice::image(const Rect& dest, const RgbImage& img) {
  if (img.empty()) return;
  // The image borrows the pixels without copying. The row length is given because Qt otherwise
  // assumes rows padded to four bytes.
  const QImage q(img.pixels.data(), img.width, img.height, img.width * 3, QImage::Format_RGB888);
  p_.drawImage(qrect(dest), q);
}

}  // namespace prentis
