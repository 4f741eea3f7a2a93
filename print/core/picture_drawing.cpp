/*
 * Translates metafile records and decoded raster pixels into calls on a PaintDevice, and picks the
 * reader that produces them. check_picture_file sizes a picture and reports why it cannot be
 * drawn, without drawing; draw_picture_file wraps the device in a PaintPictureDevice and lets a
 * metafile or raster reader draw through it. Metafile records come back through draw_shape, which
 * converts their points, pen and brush to device form before choosing a call. Both entry points
 * work from bytes already read when given them, otherwise from the named file, and test for a
 * metafile before trying a raster picture.
 */
#include "picture_drawing.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "document_fonts.h"

namespace prentis {

namespace {

// Unpacks 0xRRGGBB: 0x102030 gives red 0x10, green 0x20, blue 0x30. The casts drop the higher
// bits, so a top byte has no effect.
Colour colour_of(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
          static_cast<std::uint8_t>(rgb)};
}

// Clamped before rounding so that a wild coordinate cannot overflow int, with room left to add or
// subtract two results. Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
int pixel(double v) { return static_cast<int>(std::lround(std::clamp(v, -1e8, 1e8))); }
Point point(const MetaPoint& p) { return {pixel(p.x), pixel(p.y)}; }

Pen pen_of(const MetaPen& p) {
  Pen out;
  out.colour = colour_of(p.colour);
  // A pen of width 0 still draws, one pixel wide.
  out.width = std::max(1, pixel(p.width));
  switch (p.style) {
    case MetaPen::Dash: out.style = PenStyle::Dash; break;
    case MetaPen::Dot: out.style = PenStyle::Dot; break;
    case MetaPen::DashDot: out.style = PenStyle::DashDot; break;
    case MetaPen::DashDotDot: out.style = PenStyle::DashDotDot; break;
    case MetaPen::Null: out.style = PenStyle::None; break;
    default: out.style = PenStyle::Solid; break;
  }
  return out;
}

Brush brush_of(const MetaBrush& b) {
  switch (b.style) {
    case MetaBrush::Solid: return {BrushKind::Solid, colour_of(b.colour), 0};
    // The hatch number comes from the record, so it is held to 0..5.
    case MetaBrush::Hatched: return {BrushKind::Hatch, colour_of(b.colour), std::clamp(b.hatch, 0, 5)};
    default: return {};
  }
}

// The record's first two points are opposite corners in any order: (50,10) and (20,40) give left
// 20, top 10, right 50, bottom 40. The caller must have checked that there are two points.
Rect box_of(const MetaRecord& s) {
  const Point a = point(s.points[0]), b = point(s.points[1]);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void draw_text(PaintDevice& device, const MetaRecord& s) {
  // The height's sign is dropped and 0 becomes 1, since the advance and the box below are derived
  // from it.
  const int height = std::max(1, pixel(std::abs(s.font.height)));
  DeviceFont font;
  font.face = s.font.face;
  font.family = face_provider().resolve_family(s.font.face);
  font.height = height;
  font.bold = s.font.weight >= 600;
  font.charset = s.font.charset;
  TextStyle style;
  style.colour = colour_of(s.text_colour);
  // The advance is per byte, so a two-byte character takes a cell about as wide as the font is
  // high. With height 20 and 4 bytes of text, the advance is 10 and the width 40; centring then
  // moves the start left by 20.
  const int advance = std::max(1, height / 2);
  Point at = point(s.points[0]);
  // Alignment flags: centre (6) and right (2) move the start left; baseline
  // (24) and bottom (8) move the top up.
  const int width = advance * static_cast<int>(s.text.size());
  // Centre contains the bit of right alignment, so it is tested first and in full; baseline
  // likewise contains the bit of bottom.
  if ((s.text_align & 6) == 6) at.x -= width / 2;
  else if (s.text_align & 2) at.x -= width;
  // The baseline is taken as four fifths of the height below the top: 16 for height 20.
  if ((s.text_align & 24) == 24) at.y -= height * 4 / 5;
  else if (s.text_align & 8) at.y -= height;
  style.opaque = s.opaque_background;
  style.background = colour_of(s.background);
  // Built after the alignment moves, so the background box follows the text.
  style.box = {at.x, at.y, at.x + width, at.y + height};
  device.text(at.x, at.y, s.text, advance, font, style);
}

}  // namespace

RgbImage rgb_image(const ArgbImage& image) {
  RgbImage out;
  out.width = image.width;
  out.height = image.height;
  out.pixels = image.rgb_bytes();
  return out;
}

void PaintPictureDevice::draw_image(const PictureRect& d, const ArgbImage& image) {
  if (image.width <= 0 || image.height <= 0 || d.width <= 0 || d.height <= 0) return;
  device_.image({d.x, d.y, d.x + d.width, d.y + d.height}, rgb_image(image));
}

void PaintPictureDevice::draw_shape(const MetaRecord& s) {
  std::vector<Point> pts;
  pts.reserve(s.points.size());
  for (const auto& p : s.points) pts.push_back(point(p));
  device_.set_pen(pen_of(s.pen));
  device_.set_brush(brush_of(s.brush));
  // Records with too few points for their shape draw nothing; these checks also keep box_of and
  // the pts indexes in range.
  switch (s.shape) {
    case MetaShape::Polyline:
      if (pts.size() < 2) return;
      device_.move_to(pts[0]);
      for (std::size_t i = 1; i < pts.size(); ++i) device_.line_to(pts[i]);
      return;
    case MetaShape::Polygon:
      device_.polygon(pts);
      return;
    case MetaShape::Rectangle:
    case MetaShape::RoundRectangle:
      if (pts.size() >= 2) device_.rectangle(box_of(s));
      return;
    case MetaShape::Ellipse:
      if (pts.size() >= 2) {
        const Rect box = box_of(s);
        // One point serves as both start and end of the outline: for a box 0,0 to 100,60 it is
        // (100,30).
        const Point right{box.right, (box.top + box.bottom) / 2};
        device_.polygon(arc_points(box, right, right, 48));
      }
      return;
    case MetaShape::Arc:
      if (pts.size() >= 4) device_.arc(box_of(s), pts[2], pts[3]);
      return;
    case MetaShape::Pie:
    case MetaShape::Chord:
      if (pts.size() >= 4) {
        const Rect box = box_of(s);
        auto outline = arc_points(box, pts[2], pts[3], 32);
        // The centre makes the polygon a wedge; without it a chord closes straight across from end
        // to start.
        if (s.shape == MetaShape::Pie) outline.push_back({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
        device_.polygon(outline);
      }
      return;
    case MetaShape::Text:
      if (!pts.empty() && !s.text.empty()) draw_text(device_, s);
      return;
    case MetaShape::Image:
      if (pts.size() >= 2 && s.image) {
        const Rect box = box_of(s);
        draw_image({box.left, box.top, box.width(), box.height()}, *s.image);
      }
      return;
  }
}

namespace {

// A picture is read from the bytes read before when there are some, else
// from its file by name.
bool names_metafile(const std::filesystem::path& file, const PictureBytes* bytes) {
  return bytes ? is_metafile(*bytes, bytes->size(), file) : is_metafile(file);
}

PlaceableMetafile metafile_of(const std::filesystem::path& file, const PictureBytes* bytes) {
  return bytes ? PlaceableMetafile(*bytes) : PlaceableMetafile(file);
}

std::unique_ptr<Picture> picture_of(const std::filesystem::path& file, const PictureBytes* bytes) {
  return bytes ? picture_from_memory(detect_picture_kind(*bytes, bytes->size()), *bytes) : create_picture(file);
}

}  // namespace

PictureCheck check_picture_file(const std::filesystem::path& file, const PictureBytes* bytes) {
  PictureCheck out;
  std::error_code ec;
  // Bytes in hand need no file on disk. The error_code overload keeps a failed lookup from
  // throwing; it counts as a missing file, with size 0 x 0 and no problem.
  if (!bytes && !std::filesystem::exists(file, ec)) return out;
  if (names_metafile(file, bytes)) {
    out.metafile = true;
    PlaceableMetafile meta = metafile_of(file, bytes);
    // Its records must be there too, as many as its header says.
    if (meta.unreadable() || (meta.has_file() && !meta.load())) {
      out.problem = kMetafileUnreadableText;
      return out;
    }
    if (!meta.has_file()) return out;  // it could not be opened
    const int w = meta.width(), h = meta.height();
    out.size = {w > 0 ? w : 32, h > 0 ? h : 32};
    return out;
  }
  const auto picture = picture_of(file, bytes);
  if (!picture) {
    out.problem = "not a BMP, GIF, PCX or ICO picture";
  } else if (!picture->loaded()) {
    out.problem = picture->error();
  } else {
    out.size = {picture->width(), picture->height()};
  }
  return out;
}

bool draw_picture_file(const std::filesystem::path& file, const Rect& dest, PaintDevice& device,
                       const PictureBytes* bytes) {
  PaintPictureDevice target(device);
  const PictureRect rect{dest.left, dest.top, dest.width(), dest.height()};
  if (names_metafile(file, bytes)) {
    PlaceableMetafile meta = metafile_of(file, bytes);
    if (!meta.has_file() || meta.unreadable()) return false;
    return meta.play(target, rect);
  }
  const auto picture = picture_of(file, bytes);
  // Unlike the check, this gives no reason for a failure, only false.
  if (!picture || !picture->loaded()) return false;
  // The destination must be set before draw, which is not passed the rectangle.
  picture->set_destination(rect);
  const int flags = kPictureRealizePalette | kPictureDraw;
  return bytes ? picture->draw(&target, flags, *bytes) : picture->draw(&target, flags);
}

}  // namespace prentis
