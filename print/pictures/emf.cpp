/*
 * Plays an enhanced metafile into a list of shapes whose points are shares of the picture's frame,
 * so the list can be drawn into any rectangle later. The constructor runs header() first, because
 * the frame and pixel density it finds enter into every later coordinate, and then records(),
 * which walks the file and offers each record to the play_ groups in turn. These change the
 * drawing state, the object table or the open path, or pass a shape with the current state to the
 * recorder. Drawing afterwards uses only the list, not the file.
 */
#include "emf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "byte_view.h"
#include "picture_readers.h"
#include "shape_recorder.h"
#include "platform/codec.h"

namespace prentis {

namespace {

// Record types of the enhanced metafile format that the player knows.
enum : std::uint32_t {
  kHeader = 1,
  kPolyBezier = 2,
  kPolygon = 3,
  kPolyline = 4,
  kPolyBezierTo = 5,
  kPolylineTo = 6,
  kPolyPolyline = 7,
  kPolyPolygon = 8,
  kSetWindowExt = 9,
  kSetWindowOrg = 10,
  kSetViewportExt = 11,
  kSetViewportOrg = 12,
  kEof = 14,
  kSetMapMode = 17,
  kSetBkMode = 18,
  kSetPolyFillMode = 19,
  kSetTextAlign = 22,
  kSetTextColor = 24,
  kSetBkColor = 25,
  kMoveTo = 27,
  kSaveDc = 33,
  kRestoreDc = 34,
  kSetWorldTransform = 35,
  kModifyWorldTransform = 36,
  kSelectObject = 37,
  kCreatePen = 38,
  kCreateBrush = 39,
  kDeleteObject = 40,
  kEllipse = 42,
  kRectangle = 43,
  kRoundRect = 44,
  kArc = 45,
  kChord = 46,
  kPie = 47,
  kLineTo = 54,
  kBeginPath = 59,
  kEndPath = 60,
  kCloseFigure = 61,
  kFillPath = 62,
  kStrokeAndFillPath = 63,
  kStrokePath = 64,
  kAbortPath = 68,
  kBitBlt = 76,
  kStretchBlt = 77,
  kStretchDiBits = 81,
  kExtCreateFont = 82,
  kExtTextOutA = 83,
  kExtTextOutW = 84,
  kPolyBezier16 = 85,
  kPolygon16 = 86,
  kPolyline16 = 87,
  kPolyBezierTo16 = 88,
  kPolylineTo16 = 89,
  kPolyPolyline16 = 90,
  kPolyPolygon16 = 91,
  kExtCreatePen = 95,
};

// Covers the fixed fields that header() reads, the last of which occupies bytes 84 to 87.
constexpr std::size_t kHeaderSize = 88;
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr std::size_t kMaxObjects = 65536;
// Each cubic curve becomes this many straight pieces.
constexpr int kBezierSteps = 16;
constexpr double kPi = 3.14159265358979323846;

// The caller must have checked that four bytes are there. Infinities and NaN become 0, so that a
// bad transform entry does not spread through every later point.
float f32(const ByteView& in, std::size_t at) {
  const std::uint32_t bits = in.u32(at);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return std::isfinite(v) ? v : 0.0f;
}

// UTF-16 text of a record as the Big5 bytes the devices draw.
std::string big5_of_utf16(const ByteView& in, std::size_t at, std::size_t chars) {
  // The bytes are copied as they lie, so the text needs no alignment; the caller must have checked
  // that 2 * chars bytes are present.
  std::string utf16(reinterpret_cast<const char*>(in.data(at)), 2 * chars);
  return platform::convert(utf16, platform::Codepage::Utf16LE, platform::Codepage::Big5,
                           platform::Unconvertible::Replace)
      .text;
}

// Acts on row vectors: x' = x * m11 + y * m21 + dx and y' = x * m12 + y * m22 + dy. The member
// order is also that of the six floats in a record, which play_state() relies on.
struct Xform {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  // this, then b
  Xform then(const Xform& b) const {
    // Order matters: doubling and then shifting by 5 takes 3 to 11, while shifting and then
    // doubling takes it to 16.
    return {m11 * b.m11 + m12 * b.m21, m11 * b.m12 + m12 * b.m22, m21 * b.m11 + m22 * b.m21,
            m21 * b.m12 + m22 * b.m22, dx * b.m11 + dy * b.m21 + b.dx, dx * b.m12 + dy * b.m22 + b.dy};
  }
};

// One entry of the object table; `kind` tells select() which members count. Width and height stay
// in logical units, because add() scales them with the mapping in force when a shape is drawn, not
// when the object was made.
struct GdiObject {
  enum Kind { None, Pen, Brush, Font } kind = None;
  MetaPen pen;
  double pen_width = 0;  // logical units
  MetaBrush brush;
  MetaFont font;
  double font_height = 0;  // logical units
};

// Everything that a save and restore must bring back belongs here, since the struct is copied
// whole. The path and the object table live in Player and are not restored.
struct DrawState : DrawAttributes {
  Xform world;
  int map_mode = 1;
  // The extents start at 1 and play_state() refuses zeros, so page_to_device() can divide by the
  // window's extents.
  double win_org_x = 0, win_org_y = 0, win_ext_x = 1, win_ext_y = 1;
  double vp_org_x = 0, vp_org_y = 0, vp_ext_x = 1, vp_ext_y = 1;
  double pos_x = 0, pos_y = 0;  // logical
  double pen_width = 0;
  double font_height = 16;
  bool font_in_device_units = true;  // the default font: 16 device pixels
};

class Player {
 public:
  Player(const ByteView& in, std::vector<MetaRecord>& out) : in_(in), recorder_(out) {}

  // Reads the header; false when the bytes hold no enhanced metafile.
  bool header(int& width, int& height) {
    // This one length check covers all the fixed offsets read below.
    if (!in_.has(0, kHeaderSize) || in_.u32(0) != kHeader || in_.u32(40) != kSignature) return false;
    const double bounds_l = in_.s32(8), bounds_t = in_.s32(12), bounds_r = in_.s32(16), bounds_b = in_.s32(20);
    frame_l_ = in_.s32(24), frame_t_ = in_.s32(28);
    double frame_r = in_.s32(32), frame_b = in_.s32(36);
    const double device_x = in_.s32(72), device_y = in_.s32(76);
    const double mm_x = in_.s32(80), mm_y = in_.s32(84);
    // Pixels a millimetre of the device the picture was made for: 1920 pixels over 508 mm give
    // about 3.78. Without usable sizes 96 dots an inch are assumed, which is also about 3.78.
    px_per_mm_x_ = device_x > 0 && mm_x > 0 ? device_x / mm_x : 96 / 25.4;
    px_per_mm_y_ = device_y > 0 && mm_y > 0 ? device_y / mm_y : 96 / 25.4;
    if (frame_r <= frame_l_ || frame_b <= frame_t_) {
      // No frame: the bounds (device pixels) stand for it.
      if (bounds_r <= bounds_l || bounds_b <= bounds_t) return false;
      // The frame is kept in hundredths of a millimetre. The right and bottom bounds are
      // inclusive, hence the + 1: at 4 pixels a millimetre, bounds 0 to 399 give 400 * 100 / 4 =
      // 10000, or 100 mm.
      frame_l_ = bounds_l * 100 / px_per_mm_x_;
      frame_t_ = bounds_t * 100 / px_per_mm_y_;
      frame_r = (bounds_r + 1) * 100 / px_per_mm_x_;
      frame_b = (bounds_b + 1) * 100 / px_per_mm_y_;
    }
    // Both are above zero after the checks above, which point() needs as it divides by them.
    frame_w_ = frame_r - frame_l_;
    frame_h_ = frame_b - frame_t_;
    // The size in pixels at 96 an inch, an inch being 2540 units: a frame 5080 wide gives 192.
    // Tiny frames still get one pixel.
    width = std::max(1, static_cast<int>(std::lround(frame_w_ / 2540.0 * 96)));
    height = std::max(1, static_cast<int>(std::lround(frame_h_ / 2540.0 * 96)));
    handles_ = std::min<std::size_t>(in_.u16(56), kMaxObjects);
    return true;
  }

  // Plays every record; false when one was damaged or the end record missing.
  bool records() {
    // Starting at the stored size skips any extra fields of a longer header.
    std::size_t at = in_.u32(4);  // the header's own size
    while (in_.has(at, 8)) {
      const std::uint32_t type = in_.u32(at);
      const std::size_t size = in_.u32(at + 4);
      // A size of 0 would keep the loop on the same record for ever. Since the whole record is
      // known to lie in the file, the handlers need only compare their offsets with `size`.
      if (size < 8 || size % 4 != 0 || !in_.has(at, size)) return false;
      if (type == kEof) return true;
      // A full recorder stops the walk just as a damaged record does.
      if (!play(type, at, size) || recorder_.full()) return false;
      at += size;
    }
    return false;
  }

 private:
  // --- coordinates -----------------------------------------------------

  // Page units to device pixels for the current map mode.
  void page_to_device(double& x, double& y) const {
    const DrawState& s = state_;
    // Modes 2 to 6 have a unit of fixed physical size and leave the extents out: in mode 2, at 4
    // pixels a millimetre, x = 50 is 5 mm or 20 pixels from the origin.
    double mm = 0;  // millimetres a unit of the fixed map modes
    switch (s.map_mode) {
      case 2: mm = 0.1; break;
      case 3: mm = 0.01; break;
      case 4: mm = 0.254; break;
      case 5: mm = 0.0254; break;
      case 6: mm = 25.4 / 1440; break;
      default: break;
    }
    if (mm > 0) {
      x = (x - s.win_org_x) * mm * px_per_mm_x_ + s.vp_org_x;
      y = -(y - s.win_org_y) * mm * px_per_mm_y_ + s.vp_org_y;  // y grows upwards
    } else if (s.map_mode == 7 || s.map_mode == 8) {
      double sx = s.vp_ext_x / s.win_ext_x, sy = s.vp_ext_y / s.win_ext_y;
      if (s.map_mode == 7) {
        // Mode 7 keeps the proportions by using the smaller scale on both axes, while copysign
        // keeps a mirrored axis mirrored: scales of 0.5 and -0.2 become 0.2 and -0.2.
        const double m = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      x = (x - s.win_org_x) * sx + s.vp_org_x;
      y = (y - s.win_org_y) * sy + s.vp_org_y;
    } else {
      // Mode 1, and any number not handled above, takes one unit as one device pixel.
      x = x - s.win_org_x + s.vp_org_x;
      y = y - s.win_org_y + s.vp_org_y;
    }
  }

  // Goes from logical units through the world transform and the map mode to device pixels, then to
  // a share of the frame. At 4 pixels a millimetre, pixel 200 is 5000 hundredths, which is 0.5 in
  // a frame 10000 wide starting at 0. Points outside the frame fall below 0 or above 1 and are not
  // clipped here.
  MetaPoint point(double x, double y) const {
    const Xform& w = state_.world;
    double px = x * w.m11 + y * w.m21 + w.dx, py = x * w.m12 + y * w.m22 + w.dy;
    page_to_device(px, py);
    return {(px * 100 / px_per_mm_x_ - frame_l_) / frame_w_, (py * 100 / px_per_mm_y_ - frame_t_) / frame_h_};
  }

  // A logical length along x (pen widths) or y (font heights) as a share
  // of the frame's width or height.
  double length_x(double v) const {
    // Subtracting two mapped points cancels all origins and shifts. The y part is a share of the
    // height and must be rescaled before hypot: in a frame 200 by 100, a length turned upright
    // that covers 0.5 of the height is 0.25 of the width.
    const MetaPoint a = point(0, 0), b = point(v, 0);
    return std::hypot(b.x - a.x, (b.y - a.y) * frame_h_ / frame_w_);
  }
  double length_y(double v) const {
    // Here the result is a share of the height, so the x part is the one rescaled.
    const MetaPoint a = point(0, 0), b = point(0, v);
    return std::hypot((b.x - a.x) * frame_w_ / frame_h_, b.y - a.y);
  }

  MetaPoint point32(std::size_t at) const { return point(in_.s32(at), in_.s32(at + 4)); }
  MetaPoint point16(std::size_t at) const { return point(in_.s16(at), in_.s16(at + 2)); }

  // The points of a poly record: count at `count_at`, points after it.
  bool read_points(std::size_t at, std::size_t size, std::size_t count_at, bool small,
                   std::vector<MetaPoint>& pts, std::vector<std::pair<double, double>>* logical = nullptr) {
    if (count_at + 4 > size) return false;
    const std::size_t count = in_.u32(at + count_at);
    const std::size_t each = small ? 4 : 8;
    // The count is capped before it is multiplied, and the points must end inside the record:
    // three 32-bit points counted at offset 24 need 24 + 4 + 3 * 8 = 52 bytes.
    if (count > kMaxPoints || count_at + 4 + count * each > size) return false;
    pts.clear();
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t p = at + count_at + 4 + i * each;
      const double x = small ? in_.s16(p) : in_.s32(p), y = small ? in_.s16(p + 2) : in_.s32(p + 4);
      pts.push_back(point(x, y));
      // The current position is kept in logical units, so callers that move it need the points as
      // they were before mapping.
      if (logical) logical->push_back({x, y});
    }
    return true;
  }

  // The points come in threes, two controls and an end, and each curve begins where the last one
  // ended. Six points give 1 + 2 * 16 = 33 points; one or two left over at the end are ignored.
  static std::vector<MetaPoint> flatten_beziers(const MetaPoint& start, const std::vector<MetaPoint>& pts) {
    std::vector<MetaPoint> out{start};
    MetaPoint p0 = start;
    for (std::size_t i = 0; i + 2 < pts.size(); i += 3) {
      const MetaPoint c1 = pts[i], c2 = pts[i + 1], p3 = pts[i + 2];
      for (int k = 1; k <= kBezierSteps; ++k) {
        const double t = static_cast<double>(k) / kBezierSteps, u = 1 - t;
        out.push_back({u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p3.x,
                       u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p3.y});
      }
      p0 = p3;
    }
    return out;
  }

  // --- output ----------------------------------------------------------

  MetaRecord& add(MetaShape shape, std::vector<MetaPoint> pts) {
    // The default font ignores the mapping: 16 pixels at 4 a millimetre are 400 hundredths, or
    // 0.04 of a frame 10000 high. A selected font is scaled by the current transform and map mode.
    const double font_height = state_.font_in_device_units
                                   ? state_.font_height * 100 / px_per_mm_y_ / frame_h_
                                   : length_y(state_.font_height);
    return recorder_.add(shape, std::move(pts), state_, length_x(state_.pen_width), font_height);
  }

  // A shape, or, inside a path, its outline as a figure of the path.
  void shape(MetaShape kind, std::vector<MetaPoint> pts) {
    if (!in_path_) {
      add(kind, std::move(pts));
      return;
    }
    // Lines extend the open figure. A LineTo begins at the point where the figure ends, so that
    // first point is dropped: a move to A with lines to B and C gives A, B, C and not A, B, B, C.
    if (kind == MetaShape::Polyline) {
      if (figure_.empty()) figure_ = std::move(pts);
      else figure_.insert(figure_.end(), pts.begin() + (pts.empty() ? 0 : 1), pts.end());
      return;
    }
    // Any other kind is an outline of its own: the open figure is ended first, and the new one is
    // stored as closed.
    close_figure();
    path_.push_back({std::move(pts), true});
  }

  // Ends the open figure, if there is one. Fewer than two points make no line and are dropped;
  // clear() also brings the moved-from vector back to a known empty state.
  void close_figure(bool closed = false) {
    if (figure_.size() >= 2) path_.push_back({std::move(figure_), closed});
    figure_.clear();
  }

  // An ellipse's outline (for paths: the devices draw ellipses themselves).
  static std::vector<MetaPoint> ellipse_points(const MetaPoint& a, const MetaPoint& b) {
    std::vector<MetaPoint> out;
    // The two corners may come in either order. The 48 points lie 7.5 degrees apart, and the first
    // is not repeated because shape() stores the figure as closed.
    const double cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2, rx = std::abs(b.x - a.x) / 2,
                 ry = std::abs(b.y - a.y) / 2;
    for (int i = 0; i < 48; ++i) {
      const double t = 2 * kPi * i / 48;
      out.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
    }
    return out;
  }

  void emit_path(bool fill, bool stroke) {
    // Takes in a figure that is still open when the path is painted without an end record before
    // it.
    close_figure();
    // add() hands the live state to the recorder, so the unwanted pen or brush is switched off in
    // that state for each figure and put back afterwards.
    const MetaPen pen = state_.pen;
    const MetaBrush brush = state_.brush;
    for (const auto& figure : path_) {
      if (!stroke) state_.pen.style = MetaPen::Null;
      if (!fill) state_.brush.style = MetaBrush::Null;
      std::vector<MetaPoint> outline = figure.first;
      // A polyline does not return to its start by itself: a closed triangle A, B, C is stroked as
      // A, B, C, A. Polygons need no such extra point.
      if (!fill && figure.second && !outline.empty()) outline.push_back(outline.front());
      add(fill ? MetaShape::Polygon : MetaShape::Polyline, std::move(outline));
      state_.pen = pen;
      state_.brush = brush;
    }
    // Painting uses the path up; a second fill or stroke without a new path draws nothing.
    path_.clear();
    in_path_ = false;
  }

  // --- objects ---------------------------------------------------------

  void create(std::uint32_t index, const GdiObject& object) {
    // Handle 0 and handles at or above the header's count are ignored without marking the file as
    // damaged; a header count of 0 leaves only the general limit. An existing handle is
    // overwritten.
    const std::size_t limit = handles_ ? handles_ : kMaxObjects;
    if (index == 0 || index >= limit || objects_.size() >= kMaxObjects) return;
    objects_[index] = object;
  }

  void select(std::uint32_t index) {
    // The high bit marks a stock object, which needs no creation and is not in the table:
    // 0x80000005 is number 5, the empty brush.
    if (index & 0x80000000u) {
      switch (index & 0x7FFFFFFF) {
        case 0: state_.brush = {MetaBrush::Solid, 0xFFFFFF, 0}; break;
        case 1: state_.brush = {MetaBrush::Solid, 0xC0C0C0, 0}; break;
        case 2: state_.brush = {MetaBrush::Solid, 0x808080, 0}; break;
        case 3: state_.brush = {MetaBrush::Solid, 0x404040, 0}; break;
        case 4: state_.brush = {MetaBrush::Solid, 0x000000, 0}; break;
        case 5: state_.brush = {MetaBrush::Null, 0xFFFFFF, 0}; break;
        case 6:
          state_.pen = {MetaPen::Solid, 0, 0xFFFFFF};
          state_.pen_width = 0;
          break;
        case 7:
          state_.pen = {MetaPen::Solid, 0, 0x000000};
          state_.pen_width = 0;
          break;
        case 8:
          state_.pen = {MetaPen::Null, 0, 0};
          state_.pen_width = 0;
          break;
        default: break;  // stock fonts and palettes: the defaults stay
      }
      return;
    }
    // Selecting an unknown or deleted handle keeps what was selected before.
    const auto it = objects_.find(index);
    if (it == objects_.end()) return;
    const GdiObject& o = it->second;
    switch (o.kind) {
      case GdiObject::Pen:
        state_.pen = o.pen;
        state_.pen_width = o.pen_width;
        break;
      case GdiObject::Brush: state_.brush = o.brush; break;
      case GdiObject::Font:
        state_.font = o.font;
        state_.font_height = o.font_height;
        state_.font_in_device_units = false;
        break;
      default: break;
    }
  }

  // --- records ---------------------------------------------------------

  bool image(std::size_t at, std::size_t size, std::size_t off_bmi, std::size_t cb_bmi, std::size_t off_bits,
             std::size_t cb_bits, double x, double y, double cx, double cy) {
    if (cb_bmi == 0) {
      // No bitmap: the rectangle is filled with the brush.
      const MetaPen pen = state_.pen;
      // The pen is switched off for this one shape, so that the filled area gets no outline.
      state_.pen.style = MetaPen::Null;
      shape(MetaShape::Rectangle, {point(x, y), point(x + cx, y + cy)});
      state_.pen = pen;
      return true;
    }
    // Offsets count from the start of the record, and both blocks must end inside it.
    if (off_bmi + cb_bmi > size || off_bits + cb_bits > size) return false;
    // The information header and colours, then the pixels, as one packed bitmap.
    std::vector<std::uint8_t> dib(in_.data(at + off_bmi), in_.data(at + off_bmi) + cb_bmi);
    // The record gives each block its own offset, so there may be a gap between them; the decoder
    // is handed one unbroken block.
    dib.insert(dib.end(), in_.data(at + off_bits), in_.data(at + off_bits) + cb_bits);
    auto decoded = decode_dib(ByteView(dib), 0, dib.size());
    if (!decoded) return true;  // a bitmap that cannot be read is left out
    // A picture the recorder refuses is left out, yet the record counts as played and the walk
    // goes on.
    if (!recorder_.take_image(decoded->pixels.size())) return true;
    MetaRecord& r = add(MetaShape::Image, {point(x, y), point(x + cx, y + cy)});
    r.image = std::move(decoded);
    return true;
  }

  bool text(std::size_t at, std::size_t size, bool wide) {
    // Bounds, graphics mode, two scales, then the text object.
    if (size < 76) return false;
    // The reference point comes first, then the number of characters and the offset of the text
    // from the start of the record.
    const double x = in_.s32(at + 36), y = in_.s32(at + 40);
    const std::size_t chars = in_.u32(at + 44), offset = in_.u32(at + 48);
    const std::size_t bytes = wide ? 2 * chars : chars;
    // `offset` is compared with `size` before the subtraction, which would otherwise wrap round to
    // a huge unsigned number.
    if (chars > size || offset > size || bytes > size - offset) return false;
    // Wide text is converted to Big5, while narrow text is passed on byte for byte.
    std::string t = wide ? big5_of_utf16(in_, at + offset, chars)
                         : std::string(reinterpret_cast<const char*>(in_.data(at + offset)), chars);
    if (t.empty()) return true;
    MetaRecord& r = add(MetaShape::Text, {point(x, y)});
    r.text = std::move(t);
    return true;
  }

  // Records that set the mapping, the colours and modes, or save and restore them.
  std::optional<bool> play_state(std::uint32_t type, std::size_t at, std::size_t size) {
    const auto need = [&](std::size_t n) { return size >= n; };
    switch (type) {
      case kSetMapMode:
        if (!need(12)) return false;
        state_.map_mode = static_cast<int>(in_.u32(at + 8));
        return true;
      case kSetWindowExt:
      case kSetViewportExt: {
        if (!need(16)) return false;
        const double cx = in_.s32(at + 8), cy = in_.s32(at + 12);
        if (cx == 0 || cy == 0) return true;  // an empty extent would map to infinity
        (type == kSetWindowExt ? state_.win_ext_x : state_.vp_ext_x) = cx;
        (type == kSetWindowExt ? state_.win_ext_y : state_.vp_ext_y) = cy;
        return true;
      }
      case kSetWindowOrg:
      case kSetViewportOrg:
        if (!need(16)) return false;
        (type == kSetWindowOrg ? state_.win_org_x : state_.vp_org_x) = in_.s32(at + 8);
        (type == kSetWindowOrg ? state_.win_org_y : state_.vp_org_y) = in_.s32(at + 12);
        return true;
      case kSetWorldTransform:
      case kModifyWorldTransform: {
        if (!need(type == kSetWorldTransform ? 32 : 36)) return false;
        const Xform x{f32(in_, at + 8),  f32(in_, at + 12), f32(in_, at + 16),
                      f32(in_, at + 20), f32(in_, at + 24), f32(in_, at + 28)};
        // Mode 1 resets, 2 applies the new transform before the current one, 3 applies it after,
        // and 4 replaces it. With a current shift of 10 and a new doubling, mode 2 takes 3 to 16
        // and mode 3 takes it to 26. Other modes change nothing.
        const std::uint32_t mode = type == kSetWorldTransform ? 4 : in_.u32(at + 32);
        if (mode == 1) state_.world = Xform{};
        else if (mode == 2) state_.world = x.then(state_.world);
        else if (mode == 3) state_.world = state_.world.then(x);
        else if (mode == 4) state_.world = x;
        return true;
      }
      case kSetBkMode:
        if (!need(12)) return false;
        // 2 stands for an opaque background; every other value counts as transparent.
        state_.opaque_background = in_.u32(at + 8) == 2;
        return true;
      case kSetPolyFillMode:
        if (!need(12)) return false;
        state_.winding_fill = in_.u32(at + 8) == 2;
        return true;
      case kSetTextAlign:
        if (!need(12)) return false;
        state_.text_align = static_cast<int>(in_.u32(at + 8));
        return true;
      case kSetTextColor:
        if (!need(12)) return false;
        state_.text_colour = rgb_of(in_.u32(at + 8));
        return true;
      case kSetBkColor:
        if (!need(12)) return false;
        state_.background = rgb_of(in_.u32(at + 8));
        return true;
      case kSaveDc:
        // The limit keeps a file from growing the stack without end; saves beyond it are passed
        // over without an error.
        if (saved_.size() < kMaxSavedStates) saved_.push_back(state_);
        return true;
      case kRestoreDc: {
        if (!need(12)) return false;
        const std::int32_t n = in_.s32(at + 8);
        // Negative numbers count back from the latest save: with three states saved, -2 restores
        // the second and leaves only the first on the stack. Widening to 64 bits lets even the
        // smallest 32-bit value be negated. Zero, positive numbers and depths beyond the stack
        // change nothing.
        const std::size_t back = n < 0 ? static_cast<std::size_t>(-static_cast<std::int64_t>(n)) : 0;
        if (back >= 1 && back <= saved_.size()) {
          state_ = saved_[saved_.size() - back];
          saved_.resize(saved_.size() - back);
        }
        return true;
      }
      default: return std::nullopt;
    }
  }

  // Records that draw lines and shapes (or add them to a path).
  std::optional<bool> play_shape(std::uint32_t type, std::size_t at, std::size_t size) {
    const auto need = [&](std::size_t n) { return size >= n; };
    std::vector<MetaPoint> pts;
    switch (type) {
      case kMoveTo:
        if (!need(16)) return false;
        // A move starts a new figure, so the next line must not be joined to the points before it.
        close_figure();
        state_.pos_x = in_.s32(at + 8), state_.pos_y = in_.s32(at + 12);
        return true;
      case kLineTo: {
        if (!need(16)) return false;
        const double x = in_.s32(at + 8), y = in_.s32(at + 12);
        shape(MetaShape::Polyline, {point(state_.pos_x, state_.pos_y), point(x, y)});
        state_.pos_x = x, state_.pos_y = y;
        return true;
      }
      case kRectangle:
      case kEllipse: {
        if (!need(24)) return false;
        const MetaPoint a = point32(at + 8), b = point32(at + 16);
        // A path holds point lists only, so the shape is turned into its outline here; outside a
        // path its two corners are enough.
        if (in_path_) {
          shape(MetaShape::Polygon, type == kRectangle ? std::vector<MetaPoint>{a, {b.x, a.y}, b, {a.x, b.y}}
                                                       : ellipse_points(a, b));
        } else {
          add(type == kRectangle ? MetaShape::Rectangle : MetaShape::Ellipse, {a, b});
        }
        return true;
      }
      case kRoundRect: {
        if (!need(32)) return false;
        MetaRecord& r = add(MetaShape::RoundRectangle, {point32(at + 8), point32(at + 16)});
        // The corner's size is a distance, not a place: mapping the origin as well and subtracting
        // it removes every shift.
        const MetaPoint o = point(0, 0), c = point(in_.s32(at + 24), in_.s32(at + 28));
        r.corner = {std::abs(c.x - o.x), std::abs(c.y - o.y)};
        return true;
      }
      case kArc:
      case kChord:
      case kPie: {
        if (!need(40)) return false;
        const MetaShape kind = type == kArc ? MetaShape::Arc : type == kPie ? MetaShape::Pie : MetaShape::Chord;
        // The first two points are the corners of the ellipse's box, the last two mark where the
        // arc starts and ends.
        add(kind, {point32(at + 8), point32(at + 16), point32(at + 24), point32(at + 32)});
        return true;
      }
      case kPolygon:
      case kPolygon16:
      case kPolyline:
      case kPolyline16: {
        const bool small = type == kPolygon16 || type == kPolyline16;
        // The count stands at 24, after the type, the size and 16 bytes of bounds.
        if (!read_points(at, size, 24, small, pts)) return false;
        shape(type == kPolygon || type == kPolygon16 ? MetaShape::Polygon : MetaShape::Polyline, std::move(pts));
        return true;
      }
      case kPolylineTo:
      case kPolylineTo16:
      case kPolyBezier:
      case kPolyBezier16:
      case kPolyBezierTo:
      case kPolyBezierTo16: {
        const bool small = type == kPolylineTo16 || type == kPolyBezier16 || type == kPolyBezierTo16;
        std::vector<std::pair<double, double>> logical;
        if (!read_points(at, size, 24, small, pts, &logical)) return false;
        // front() and back() below need at least one point.
        if (pts.empty()) return true;
        const bool to = type != kPolyBezier && type != kPolyBezier16;
        const bool bezier = type != kPolylineTo && type != kPolylineTo16;
        // The "to" records start at the current position and use all their points. A plain Bezier
        // brings its own start, so one curve takes 4 points there and 3 in the "to" form.
        MetaPoint start = to ? point(state_.pos_x, state_.pos_y) : pts.front();
        std::vector<MetaPoint> rest(pts.begin() + (to ? 0 : 1), pts.end());
        std::vector<MetaPoint> line;
        if (bezier) {
          line = flatten_beziers(start, rest);
        } else {
          line.push_back(start);
          line.insert(line.end(), rest.begin(), rest.end());
        }
        // Only the "to" records move the current position, and they move it to their last point.
        if (to) state_.pos_x = logical.back().first, state_.pos_y = logical.back().second;
        shape(MetaShape::Polyline, std::move(line));
        return true;
      }
      case kPolyPolyline:
      case kPolyPolygon:
      case kPolyPolyline16:
      case kPolyPolygon16: {
        if (!need(32)) return false;
        const bool small = type == kPolyPolyline16 || type == kPolyPolygon16;
        const std::size_t polys = in_.u32(at + 24), total = in_.u32(at + 28);
        const std::size_t each = small ? 4 : 8;
        // After 32 bytes come the counts and then all points together. Two figures of 3 and 4
        // small points have counts at 32 to 39 and points from 40, 40 + 7 * 4 = 68 bytes in all.
        if (polys > size / 4 || total > kMaxPoints || 32 + 4 * polys + total * each > size) return false;
        std::size_t p = at + 32 + 4 * polys, used = 0;
        for (std::size_t i = 0; i < polys; ++i) {
          const std::size_t count = in_.u32(at + 32 + 4 * i);
          // The counts together may not exceed the checked total, which keeps `p` inside the
          // record and the subtraction from wrapping.
          if (count > total - used) return false;
          // shape() took the vector's contents on the previous round, so it must be emptied before
          // it is filled again.
          pts.clear();
          for (std::size_t k = 0; k < count; ++k, p += each) pts.push_back(small ? point16(p) : point32(p));
          used += count;
          shape(type == kPolyPolygon || type == kPolyPolygon16 ? MetaShape::Polygon : MetaShape::Polyline,
                std::move(pts));
        }
        return true;
      }
      default: return std::nullopt;
    }
  }

  // Records that begin, end and draw a path.
  std::optional<bool> play_path(std::uint32_t type, std::size_t, std::size_t) {
    switch (type) {
      case kBeginPath:
        // A path that was ended but not painted is dropped when another begins.
        path_.clear();
        figure_.clear();
        in_path_ = true;
        return true;
      case kEndPath:
        close_figure();
        in_path_ = false;  // the path waits for its fill or stroke
        return true;
      case kCloseFigure:
        close_figure(true);
        return true;
      case kAbortPath:
        path_.clear();
        figure_.clear();
        in_path_ = false;
        return true;
      case kFillPath: emit_path(true, false); return true;
      case kStrokePath: emit_path(false, true); return true;
      case kStrokeAndFillPath: emit_path(true, true); return true;
      default: return std::nullopt;
    }
  }

  // Records that make, choose and drop pens, brushes and fonts.
  std::optional<bool> play_object(std::uint32_t type, std::size_t at, std::size_t size) {
    const auto need = [&](std::size_t n) { return size >= n; };
    switch (type) {
      case kCreatePen: {
        if (!need(28)) return false;
        GdiObject o;
        o.kind = GdiObject::Pen;
        // The low four bits hold the line style; the flags above them are dropped.
        o.pen.style = static_cast<int>(in_.u32(at + 12) & 0x0F);
        o.pen_width = in_.s32(at + 16);
        o.pen.colour = rgb_of(in_.u32(at + 24));
        create(in_.u32(at + 8), o);
        return true;
      }
      case kExtCreatePen: {
        if (!need(48)) return false;
        GdiObject o;
        o.kind = GdiObject::Pen;
        o.pen.style = static_cast<int>(in_.u32(at + 28) & 0x0F);
        if (in_.u32(at + 36) == 1) o.pen.style = MetaPen::Null;  // a hollow brush draws nothing
        o.pen_width = in_.u32(at + 32);
        o.pen.colour = rgb_of(in_.u32(at + 40));
        create(in_.u32(at + 8), o);
        return true;
      }
      case kCreateBrush: {
        if (!need(24)) return false;
        GdiObject o;
        o.kind = GdiObject::Brush;
        const std::uint32_t style = in_.u32(at + 12);
        // Every style other than empty and hatched, patterns included, is drawn as a solid brush
        // in the record's colour.
        o.brush.style = style == 1 ? MetaBrush::Null : style == 2 ? MetaBrush::Hatched : MetaBrush::Solid;
        o.brush.colour = rgb_of(in_.u32(at + 16));
        // Keeps the hatch number within 0 to 5.
        o.brush.hatch = static_cast<int>(std::min<std::uint32_t>(in_.u32(at + 20), 5));
        create(in_.u32(at + 8), o);
        return true;
      }
      case kExtCreateFont: {
        if (!need(104)) return false;
        GdiObject o;
        o.kind = GdiObject::Font;
        // The sign is dropped, so -20 and 20 both give a height of 20.
        o.font_height = std::abs(in_.s32(at + 12));
        o.font.escapement = in_.s32(at + 20);
        o.font.weight = in_.s32(at + 28);
        o.font.italic = in_.u8(at + 32) != 0;
        o.font.underline = in_.u8(at + 33) != 0;
        o.font.charset = in_.u8(at + 35);
        // A name that fills all 32 units has no closing zero; the last unit ends at 40 + 64 = 104,
        // the size checked above.
        std::size_t n = 0;
        while (n < 32 && in_.u16(at + 40 + 2 * n) != 0) ++n;
        o.font.face = big5_of_utf16(in_, at + 40, n);
        if (o.font_height == 0) o.font_height = 12;
        create(in_.u32(at + 8), o);
        return true;
      }
      case kSelectObject:
        if (!need(12)) return false;
        select(in_.u32(at + 8));
        return true;
      case kDeleteObject:
        if (!need(12)) return false;
        // Deleting a selected object does not change the drawing, because select() copied its
        // values into the state. An unknown handle is no error.
        objects_.erase(in_.u32(at + 8));
        return true;
      default: return std::nullopt;
    }
  }

  // Records that draw text and bitmaps.
  std::optional<bool> play_picture(std::uint32_t type, std::size_t at, std::size_t size) {
    const auto need = [&](std::size_t n) { return size >= n; };
    switch (type) {
      case kExtTextOutA:
      case kExtTextOutW: return text(at, size, type == kExtTextOutW);
      case kStretchDiBits:
        if (!need(80)) return false;
        if (in_.u32(at + 64) != 0) return true;  // palette-index colours: not drawn
        return image(at, size, in_.u32(at + 48), in_.u32(at + 52), in_.u32(at + 56), in_.u32(at + 60),
                     in_.s32(at + 24), in_.s32(at + 28), in_.s32(at + 72), in_.s32(at + 76));
      case kBitBlt:
      case kStretchBlt:
        if (!need(100)) return false;
        // Both records agree in the first 100 bytes, so one call serves them; what a stretching
        // record holds after that is not read.
        return image(at, size, in_.u32(at + 84), in_.u32(at + 88), in_.u32(at + 92), in_.u32(at + 96),
                     in_.s32(at + 24), in_.s32(at + 28), in_.s32(at + 32), in_.s32(at + 36));
      default: return std::nullopt;
    }
  }

  bool play(std::uint32_t type, std::size_t at, std::size_t size) {
    // Each group answers with nothing for a type it does not know, false for a damaged record and
    // true for one it has dealt with, even if nothing was drawn. The first group that answers ends
    // the search, so a type belongs in one group only.
    for (const auto group : {&Player::play_state, &Player::play_shape, &Player::play_path,
                             &Player::play_object, &Player::play_picture})
      if (const std::optional<bool> played = (this->*group)(type, at, size)) return *played;
    return true;  // records that draw nothing we keep
  }

  // Held by reference: the view must outlive the player, as it does in the constructor of
  // EnhancedMetafile, where both are locals.
  const ByteView& in_;
  ShapeRecorder recorder_;
  double frame_l_ = 0, frame_t_ = 0, frame_w_ = 1, frame_h_ = 1;  // hundredths of a millimetre
  double px_per_mm_x_ = 96 / 25.4, px_per_mm_y_ = 96 / 25.4;
  std::size_t handles_ = 0;
  DrawState state_;
  std::vector<DrawState> saved_;
  std::map<std::uint32_t, GdiObject> objects_;
  // While this is set, shape() collects outlines in place of drawing them. `figure_` is the line
  // still being extended, and close_figure() moves it to `path_`.
  bool in_path_ = false;
  std::vector<std::pair<std::vector<MetaPoint>, bool>> path_;  // figures, closed or not
  std::vector<MetaPoint> figure_;
};

}  // namespace

bool is_enhanced_metafile(std::span<const std::uint8_t> head) {
  // 44 bytes reach just past the signature, so the start of a file is enough for this test. The
  // constructor asks for more, the full header and a usable frame, and may still refuse the file.
  const ByteView in(head);
  return in.has(0, 44) && in.u32(0) == kHeader && in.u32(40) == kSignature;
}

EnhancedMetafile::EnhancedMetafile(std::span<const std::uint8_t> file) {
  const ByteView in(file);
  Player player(in, records_);
  if (!player.header(width_, height_)) return;
  // Set before the records are played: a picture damaged further on stays readable with the shapes
  // gathered up to there.
  readable_ = true;
  damaged_ = !player.records();
}

bool EnhancedMetafile::play(MetafileDevice& device, const PictureRect& rect) const {
  if (!readable_) return false;
  play_shapes(records_, device, rect);
  // A damaged picture is drawn as far as it was recorded, and the caller still gets false.
  return !damaged_;
}

}  // namespace prentis
