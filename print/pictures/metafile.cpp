/*
 * Reads Windows metafiles and replays them on a device. The headers are checked on construction;
 * the records are parsed on the first load() into shapes whose coordinates are fractions of the
 * window, so play_shapes can scale them to any rectangle without reading the file again. During
 * parsing a RecordPlayer carries the drawing state, the saved states and the object table from
 * record to record, so records must be played in file order. A plain metafile without a frame is
 * first given a placeable header, and MetafilePicture chooses between the enhanced, placeable and
 * plain forms.
 */
#include "metafile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "byte_view.h"
#include "emf.h"
#include "picture_readers.h"
#include "shape_recorder.h"

namespace prentis {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kMetaHeaderSize = 18;
// Below the limit of a 32-bit integer, about 2.1e9, with room left for a device to add or scale a
// little.
constexpr double kMaxDeviceCoordinate = 1e8;

}  // namespace

// Puts a 14-byte BMP file header in front of the bitmap and hands the result to the ordinary BMP
// reader. Gives null when the info header is under 40 bytes, the size does not fit or the reader
// refuses the bitmap.
std::shared_ptr<const ArgbImage> decode_dib(const ByteView& in, std::size_t at, std::size_t size) {
  if (size < 40 || !in.has(at, size)) return nullptr;
  std::uint32_t info = in.u32(at);
  int bits = in.u16(at + 14);
  std::uint32_t used = in.u32(at + 32);
  if (info < 40 || info > size) return nullptr;
  // Up to 8 bits, a used count of zero or one beyond the depth means the full table. With 4 bits
  // and a used count of 0 there are 16 colours, so the pixels start at 14 + 40 + 64 = 118.
  std::size_t colours = bits <= 8 ? (used > 0 && used <= (1u << bits) ? used : 1u << bits) : 0;
  std::size_t offset = 14 + info + 4 * colours;
  std::vector<std::uint8_t> file{'B', 'M'};
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put32(static_cast<std::uint32_t>(14 + size));
  put32(0);
  put32(static_cast<std::uint32_t>(offset));
  file.insert(file.end(), in.data(at), in.data(at) + size);
  auto picture = picture_from_memory(PictureKind::Bmp, file);
  if (!picture->loaded()) return nullptr;
  auto image = picture->decode(file);
  return image ? std::make_shared<const ArgbImage>(std::move(*image)) : nullptr;
}

namespace {

// Record functions of the metafile format that the player knows.
enum : std::uint16_t {
  kEof = 0x0000,
  kSaveDc = 0x001E,
  kSetBkMode = 0x0102,
  kSetPolyFillMode = 0x0106,
  kRestoreDc = 0x0127,
  kSelectObject = 0x012D,
  kSetTextAlign = 0x012E,
  kDeleteObject = 0x01F0,
  kSetBkColor = 0x0201,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kTextOut = 0x0521,
  kPolyPolygon = 0x0538,
  kRoundRect = 0x061C,
  kArc = 0x0817,
  kPie = 0x081A,
  kChord = 0x0830,
  kExtTextOut = 0x0A32,
  kDibBitBlt = 0x0940,
  kDibStretchBlt = 0x0B41,
  kStretchDib = 0x0F43,
  // Records that create an object the player does not draw with; they
  // still take a slot in the object table.
  kCreatePalette = 0x00F7,
  kDibCreatePatternBrush = 0x0142,
  kCreatePatternBrush = 0x01F9,
  kCreateRegion = 0x06FF,
  kCreatePen = 0x02FA,
  kCreateFont = 0x02FB,
  kCreateBrush = 0x02FC,
};

// One slot of the object table. A kind of None marks the slot as free, and only the member that
// matches the kind carries a meaning.
struct GdiObject {
  enum Kind { None, Pen, Brush, Font, Other } kind = None;
  MetaPen pen;
  MetaBrush brush;
  MetaFont font;
};

// Everything that a save record keeps and a restore record brings back. The base part is handed on
// with each shape; the window and the current position serve the player alone.
struct DrawState : DrawAttributes {
  double org_x = 0, org_y = 0, ext_x = 1, ext_y = 1;
  MetaPoint position;
  // Pen widths and font heights are kept in logical units and scaled when
  // a shape is recorded, so that a later window extent applies to them.
  double pen_width = 0;
  double font_height = 0;
};

// The parameters of one record, as 16-bit words.
class Params {
 public:
  // Keeps a reference to the view, which must outlive it. The readers do not compare their index
  // with the word count, so play() asks has() first. Most take a word index, but byte() and
  // bytes() take byte offsets: u32(3) covers words 3 and 4, which are bytes 6 to 9.
  Params(const ByteView& in, std::size_t at, std::size_t words) : in_(in), at_(at), words_(words) {}
  std::size_t size() const { return words_; }
  bool has(std::size_t count) const { return count <= words_; }
  std::int16_t s16(std::size_t i) const { return in_.s16(at_ + 2 * i); }
  std::uint16_t u16(std::size_t i) const { return in_.u16(at_ + 2 * i); }
  std::uint32_t u32(std::size_t i) const { return in_.u32(at_ + 2 * i); }
  std::uint8_t byte(std::size_t offset) const { return in_.u8(at_ + offset); }
  std::shared_ptr<const ArgbImage> dib(std::size_t first_word) const {
    return decode_dib(in_, at_ + 2 * first_word, 2 * (words_ - first_word));
  }
  std::string bytes(std::size_t offset, std::size_t count) const {
    return std::string(reinterpret_cast<const char*>(in_.data(at_ + offset)), count);
  }

 private:
  const ByteView& in_;
  std::size_t at_;
  std::size_t words_;
};

// Turns records into shapes one at a time. Positions are converted when a record is played, so a
// later change of window does not move shapes already recorded.
class RecordPlayer {
 public:
  RecordPlayer(const PlaceableMetafile::PlaceableHeader& frame, std::size_t objects,
               std::vector<MetaRecord>& out)
      : object_limit_(objects), recorder_(out) {
    // The frame acts as the first window, so a file that sets no window of its own still maps into
    // 0 to 1.
    state_.org_x = frame.left;
    state_.org_y = frame.top;
    state_.ext_x = frame.right - frame.left;
    state_.ext_y = frame.bottom - frame.top;
  }

  // Too many shapes were recorded: the rest of the file is not read.
  bool full() const { return recorder_.full(); }

  // False for a record whose parameters are too short for it.
  bool play(std::uint16_t function, const Params& p) {
    // Parameters mostly lie in the reverse of the call's argument order, so y comes before x and
    // the last argument is word 0.
    switch (function) {
      case kSaveDc:
        // Saves beyond the limit are ignored without ending the parse, which bounds the memory a
        // file can claim.
        if (saved_.size() < kMaxSavedStates) saved_.push_back(state_);
        return true;
      case kRestoreDc: return restore(p);
      case kSetBkMode:
        if (!p.has(1)) return false;
        state_.opaque_background = p.u16(0) == 2;
        return true;
      case kSetPolyFillMode:
        if (!p.has(1)) return false;
        state_.winding_fill = p.u16(0) == 2;
        return true;
      case kSetTextAlign:
        if (!p.has(1)) return false;
        state_.text_align = p.u16(0);
        return true;
      case kSetBkColor:
        if (!p.has(2)) return false;
        state_.background = rgb_of(p.u32(0));
        return true;
      case kSetTextColor:
        if (!p.has(2)) return false;
        state_.text_colour = rgb_of(p.u32(0));
        return true;
      case kSetWindowOrg:
        if (!p.has(2)) return false;
        state_.org_y = p.s16(0);
        state_.org_x = p.s16(1);
        return true;
      case kSetWindowExt:
        if (!p.has(2)) return false;
        // An empty extent would map every point to infinity; keep the old one.
        if (p.s16(0) != 0 && p.s16(1) != 0) {
          state_.ext_y = p.s16(0);
          state_.ext_x = p.s16(1);
        }
        return true;
      case kMoveTo:
        if (!p.has(2)) return false;
        state_.position = point(p.s16(1), p.s16(0));
        return true;
      case kLineTo: {
        if (!p.has(2)) return false;
        MetaPoint to = point(p.s16(1), p.s16(0));
        add(MetaShape::Polyline, {state_.position, to});
        // The end of the line becomes the current position, so successive line records join up.
        state_.position = to;
        return true;
      }
      case kRectangle:
      case kEllipse:
        if (!p.has(4)) return false;
        add(function == kRectangle ? MetaShape::Rectangle : MetaShape::Ellipse,
            {point(p.s16(3), p.s16(2)), point(p.s16(1), p.s16(0))});
        return true;
      case kRoundRect: {
        if (!p.has(6)) return false;
        // Words 5 to 2 are left, top, right and bottom; words 1 and 0 are the corner's width and
        // height.
        MetaRecord& r = add(MetaShape::RoundRectangle,
                            {point(p.s16(5), p.s16(4)), point(p.s16(3), p.s16(2))});
        // A size, not a position, so the origin is not subtracted: a corner 20 wide in a window
        // 200 wide becomes 0.1.
        r.corner = {p.s16(1) / state_.ext_x, p.s16(0) / state_.ext_y};
        return true;
      }
      case kArc:
      case kPie:
      case kChord: {
        if (!p.has(8)) return false;
        MetaShape shape = function == kArc ? MetaShape::Arc
                          : function == kPie ? MetaShape::Pie
                                             : MetaShape::Chord;
        // The order in the shape is top left, bottom right, start point, end point; a device must
        // read it the same way.
        add(shape, {point(p.s16(7), p.s16(6)), point(p.s16(5), p.s16(4)),
                    point(p.s16(3), p.s16(2)), point(p.s16(1), p.s16(0))});
        return true;
      }
      case kPolygon:
      case kPolyline: {
        if (!p.has(1)) return false;
        std::size_t count = p.u16(0);
        if (!p.has(1 + 2 * count)) return false;
        // Unlike in the other records, the points are stored x first.
        add(function == kPolygon ? MetaShape::Polygon : MetaShape::Polyline, points(p, 1, count));
        return true;
      }
      case kPolyPolygon: return poly_polygon(p);
      case kTextOut: {
        if (!p.has(1)) return false;
        std::size_t count = p.u16(0);
        // Text is padded to whole words and the position follows it: 5 bytes take 3 words, so y is
        // word 4, x is word 5 and 6 words are needed.
        std::size_t words = (count + 1) / 2;
        if (!p.has(1 + words + 2)) return false;
        text(p.bytes(2, count), p.s16(1 + words + 1), p.s16(1 + words));
        return true;
      }
      case kExtTextOut: {
        if (!p.has(4)) return false;
        std::size_t count = p.u16(2);
        std::size_t at = 4;
        // The optional rectangle takes four words and pushes the text from word 4 to word 8.
        if (p.u16(3) & 0x0006) at += 4;  // opaque or clipping rectangle
        if (!p.has(at + (count + 1) / 2)) return false;
        text(p.bytes(2 * at, count), p.s16(1), p.s16(0));
        return true;
      }
      case kStretchDib:
        // Raster operation, colour use, source rectangle, destination.
        if (!p.has(11) || p.u16(2) != 0) return p.has(11);  // palette-index colours: not drawn
        return image(p, 11, p.s16(10), p.s16(9), p.s16(8), p.s16(7));
      case kDibStretchBlt:
        if (!p.has(10)) return false;
        return image(p, 10, p.s16(9), p.s16(8), p.s16(7), p.s16(6));
      case kDibBitBlt:
        if (!p.has(8)) return false;
        return image(p, 8, p.s16(7), p.s16(6), p.s16(5), p.s16(4));
      case kCreatePen: {
        if (!p.has(5)) return false;
        GdiObject o{GdiObject::Pen, {}, {}, {}};
        // The low four bits hold the line style; the mask drops the cap and join flags.
        o.pen.style = p.u16(0) & 0x0F;
        // Stays in logical units here; select() copies it to the state and add() scales it.
        o.pen.width = p.s16(1);
        o.pen.colour = rgb_of(p.u32(3));
        return create(o);
      }
      case kCreateBrush: {
        if (!p.has(4)) return false;
        GdiObject o{GdiObject::Brush, {}, {}, {}};
        int style = p.u16(0);
        // Styles other than 1 and 2, pattern brushes among them, are drawn as solid.
        o.brush.style = style == 1 ? MetaBrush::Null : style == 2 ? MetaBrush::Hatched : MetaBrush::Solid;
        o.brush.colour = rgb_of(p.u32(1));
        o.brush.hatch = std::clamp<int>(p.u16(3), 0, 5);
        return create(o);
      }
      case kCreateFont: {
        if (!p.has(9)) return false;
        GdiObject o{GdiObject::Font, {}, {}, {}};
        o.font.height = std::abs(p.s16(0));
        o.font.escapement = p.s16(2);
        o.font.weight = p.s16(4);
        o.font.italic = p.byte(10) != 0;
        o.font.underline = p.byte(11) != 0;
        o.font.charset = p.byte(13);
        // The 9 words demanded above are the 18 bytes before the name, so the subtraction cannot
        // wrap. The name may lack a closing zero when it fills its room; find() then gives npos
        // and the whole string is kept.
        std::size_t face_bytes = std::min<std::size_t>(32, 2 * p.size() - 18);
        std::string face = p.bytes(18, face_bytes);
        o.font.face = face.substr(0, face.find('\0'));
        return create(o);
      }
      case kCreatePalette:
      case kDibCreatePatternBrush:
      case kCreatePatternBrush:
      case kCreateRegion: return create(GdiObject{GdiObject::Other, {}, {}, {}});
      case kSelectObject: {
        if (!p.has(1)) return false;
        std::size_t i = p.u16(0);
        // An index outside the table is ignored, and an empty slot changes nothing in select().
        if (i < objects_.size()) select(objects_[i]);
        return true;
      }
      case kDeleteObject: {
        if (!p.has(1)) return false;
        std::size_t i = p.u16(0);
        // The slot is emptied but not erased, because later records name objects by index and the
        // other slots must keep theirs.
        if (i < objects_.size()) objects_[i] = GdiObject{};
        return true;
      }
      default: return true;  // records that draw nothing we keep
    }
  }

 private:
  // Maps logical units to fractions of the window: with an origin of 100 and an extent of 400, x =
  // 300 gives 0.5. Extents may be negative, which flips the axis, but must not be zero.
  MetaPoint point(double x, double y) const {
    return {(x - state_.org_x) / state_.ext_x, (y - state_.org_y) / state_.ext_y};
  }
  std::vector<MetaPoint> points(const Params& p, std::size_t first, std::size_t count) const {
    std::vector<MetaPoint> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
      out.push_back(point(p.s16(first + 2 * i), p.s16(first + 2 * i + 1)));
    return out;
  }
  MetaRecord& add(MetaShape shape, std::vector<MetaPoint> pts) {
    // Sizes lose their sign because a flipped axis must not make a width negative. A pen 3 wide in
    // a window 300 wide is recorded as 0.01.
    return recorder_.add(shape, std::move(pts), state_, std::abs(state_.pen_width / state_.ext_x),
                         std::abs(state_.font_height / state_.ext_y));
  }
  void text(std::string bytes, double x, double y) {
    MetaRecord& r = add(MetaShape::Text, {point(x, y)});
    r.text = std::move(bytes);
  }
  // A bitmap drawn at (x, y) in a width x height rectangle; the DIB starts
  // at word `first`. A bitmap that cannot be read is left out.
  bool image(const Params& p, std::size_t first, int x, int y, int width, int height) {
    // Returns true even when nothing is drawn, so a missing or unreadable bitmap does not end the
    // parse.
    if (p.size() <= first) return true;  // a raster operation without a bitmap
    auto decoded = p.dib(first);
    if (!decoded) return true;
    // The recorder is asked only after decoding, since the pixel count is not known earlier. If it
    // refuses, the image is dropped and parsing goes on.
    if (!recorder_.take_image(decoded->pixels.size())) return true;
    MetaRecord& r = add(MetaShape::Image, {point(x, y), point(x + width, y + height)});
    r.image = std::move(decoded);
    return true;
  }
  bool poly_polygon(const Params& p) {
    if (!p.has(1)) return false;
    std::size_t polygons = p.u16(0);
    if (!p.has(1 + polygons)) return false;
    // The point counts of all polygons come first, then the points. Two polygons of 3 and 4 points
    // start at words 3 and 9, and the data end at word 17. Polygons recorded before one that is
    // cut short stay recorded.
    std::size_t at = 1 + polygons;
    for (std::size_t i = 0; i < polygons; ++i) {
      std::size_t count = p.u16(1 + i);
      if (!p.has(at + 2 * count)) return false;
      add(MetaShape::Polygon, points(p, at, count));
      at += 2 * count;
    }
    return true;
  }
  bool restore(const Params& p) {
    if (!p.has(1)) return false;
    // With three states saved, -1 gives keep = 2 and restores the latest, and 2 gives keep = 1 and
    // restores the second. Zero or a level that does not exist gives keep = 3, which changes
    // nothing.
    int n = p.s16(0);
    // Negative: relative to the latest saved state; positive: an absolute
    // level counted from 1.
    std::size_t keep = n < 0 ? (static_cast<std::size_t>(-n) <= saved_.size()
                                    ? saved_.size() - static_cast<std::size_t>(-n)
                                    : saved_.size())
                             : (n >= 1 && static_cast<std::size_t>(n) <= saved_.size()
                                    ? static_cast<std::size_t>(n) - 1
                                    : saved_.size());
    if (keep < saved_.size()) {
      state_ = saved_[keep];
      // The restored state and those saved after it are dropped, so each can be restored once.
      saved_.resize(keep);
    }
    return true;
  }
  bool create(const GdiObject& object) {
    // The lowest free slot, as the format defines; a full table drops it.
    for (GdiObject& slot : objects_)
      if (slot.kind == GdiObject::None) {
        // Reusing the first free slot keeps the numbering in step with the indices that later
        // select and delete records use.
        slot = object;
        return true;
      }
    if (objects_.size() < object_limit_) objects_.push_back(object);
    return true;
  }
  // Copies the object into the state, so deleting it later does not affect what is drawn with it.
  void select(const GdiObject& o) {
    switch (o.kind) {
      case GdiObject::Pen:
        state_.pen = o.pen;
        state_.pen_width = o.pen.width;
        break;
      case GdiObject::Brush: state_.brush = o.brush; break;
      case GdiObject::Font:
        state_.font = o.font;
        state_.font_height = o.font.height;
        break;
      default: break;
    }
  }

  DrawState state_;
  std::vector<DrawState> saved_;
  std::size_t object_limit_;
  std::vector<GdiObject> objects_;  // grows up to the header's object count
  ShapeRecorder recorder_;
};

}  // namespace

PlaceableMetafile::PlaceableMetafile(const fs::path& path) {
  if (auto bytes = read_picture_bytes(path, nullptr)) {
    file_ = std::move(*bytes);
    read_headers();
  }
}

PlaceableMetafile::PlaceableMetafile(std::span<const std::uint8_t> file)
    : file_(file.begin(), file.end()) {
  read_headers();
}

// Reads the 22-byte placeable header and the 18-byte metafile header behind it. The checksum is
// stored but not compared, so placeable_from_plain can leave it zero. On failure the bytes are
// released and unreadable_ is set.
void PlaceableMetafile::read_headers() {
  ByteView in(file_);
  bool ok = in.has(0, kPlaceableSize) && in.u32(0) == kPlaceableKey;
  if (ok) {
    placeable_ = {in.u32(0),  in.u16(4),  in.s16(6),  in.s16(8), in.s16(10),
                  in.s16(12), in.u16(14), in.u32(16), in.u16(20)};
    ok = in.has(kPlaceableSize, kMetaHeaderSize);
  }
  if (ok) {
    std::size_t h = kPlaceableSize;
    header_ = {in.u16(h),     in.u16(h + 2),  in.u16(h + 4), in.u32(h + 6),
               in.u16(h + 10), in.u32(h + 12), in.u16(h + 16)};
  }
  if (!ok) {
    unreadable_ = true;
    file_.clear();
    file_.shrink_to_fit();
  }
}

// Parses at most once with success; later calls return at the first line. Success means that the
// records were walked, not that they were whole: damaged_ tells that.
bool PlaceableMetafile::load() {
  if (loaded_) return true;
  if (!has_file()) return false;
  ByteView in(file_);
  // The header counts 16-bit words. The value is widened before doubling, and bytes after the
  // stated size are allowed but not read.
  std::size_t bytes = static_cast<std::size_t>(header_.size_in_words) * 2;
  if (!in.has(kPlaceableSize, bytes) || bytes < kMetaHeaderSize) {
    unreadable_ = true;
    return false;
  }
  parse_records(std::span<const std::uint8_t>(in.data(kPlaceableSize), bytes));
  loaded_ = true;
  return true;
}

void PlaceableMetafile::parse_records(std::span<const std::uint8_t> bits) {
  ByteView in(bits);
  records_.clear();
  RecordPlayer player(placeable_, header_.objects, records_);
  // The frame must have a size to map shapes into it.
  if (placeable_.right == placeable_.left || placeable_.bottom == placeable_.top) {
    damaged_ = true;
    return;
  }
  // The header gives its own size in words, normally 9, which is 18 bytes; a smaller value is
  // raised so that header fields are not read as records.
  std::size_t at = std::size_t{header_.header_size} * 2;
  if (at < kMetaHeaderSize) at = kMetaHeaderSize;
  while (in.has(at, 6)) {
    std::size_t words = in.u32(at);
    std::uint16_t function = in.u16(at + 4);
    // This exit alone leaves damaged_ untouched.
    if (function == kEof) return;
    // A record's size counts its own three words of size and function. A smaller value would make
    // words - 3 wrap, and zero would keep the loop in place.
    if (words < 3 || !in.has(at, words * 2)) break;
    Params params(in, at + 6, words - 3);
    // Stopping here keeps the shapes recorded so far; they are still drawn.
    if (!player.play(function, params) || player.full()) break;
    at += words * 2;
  }
  damaged_ = true;  // the records ended without their end record
}

void play_shapes(const std::vector<MetaRecord>& records, MetafileDevice& device, const PictureRect& rect) {
  // Devices turn the numbers into integers: keep them well inside that range.
  auto bound = [](double v) {
    // A value that is not finite becomes 0, since clamp would let NaN through.
    return std::isfinite(v) ? std::clamp(v, -kMaxDeviceCoordinate, kMaxDeviceCoordinate) : 0.0;
  };
  for (const MetaRecord& r : records) {
    // Works on a copy, so the records can be played again into another rectangle.
    MetaRecord shape = r;
    for (MetaPoint& p : shape.points)
      p = {bound(rect.x + p.x * rect.width), bound(rect.y + p.y * rect.height)};
    shape.corner = {bound(shape.corner.x * rect.width), bound(shape.corner.y * rect.height)};
    // Scaled by the same axis that add() divided by: pen widths by the width, font heights by the
    // height. A mirrored rectangle must not turn them negative.
    shape.pen.width = bound(shape.pen.width * std::abs(rect.width));
    shape.font.height = bound(shape.font.height * std::abs(rect.height));
    device.draw_shape(shape);
  }
}

bool PlaceableMetafile::play(MetafileDevice& device, const PictureRect& rect) {
  if (!load()) return false;
  play_shapes(records_, device, rect);
  // False can also mean that the shapes were drawn but the records were incomplete.
  return !damaged_;
}

// Puts a placeable header in front of a plain metafile. The frame comes from the first usable
// window extent, or else from the box around the recorded points. The result is empty when the
// header does not fit or no frame can be found.
std::vector<std::uint8_t> placeable_from_plain(std::span<const std::uint8_t> file) {
  ByteView in(file);
  // A memory (1) or disk (2) metafile with its 9-word header.
  if (!in.has(0, kMetaHeaderSize) || (in.u16(0) != 1 && in.u16(0) != 2) || in.u16(2) != 9) return {};
  // The smaller of the file's length and the size its header states.
  const std::size_t bytes = std::min<std::size_t>(file.size(), static_cast<std::size_t>(in.u32(6)) * 2);
  // The window the records set first.
  std::optional<std::pair<int, int>> org, ext;
  for (std::size_t at = kMetaHeaderSize; in.has(at, 6) && at + 6 <= bytes;) {
    const std::size_t words = in.u32(at);
    const std::uint16_t function = in.u16(at + 4);
    if (function == kEof || words < 3 || !in.has(at, words * 2)) break;
    // Five words are the size, the function and two parameters, y before x. Only the first window
    // counts, because later ones may cover just a part of the drawing.
    if (words >= 5 && function == kSetWindowOrg && !org)
      org = std::make_pair<int, int>(in.s16(at + 8), in.s16(at + 6));
    if (words >= 5 && function == kSetWindowExt && !ext && in.s16(at + 6) != 0 && in.s16(at + 8) != 0)
      ext = std::make_pair<int, int>(in.s16(at + 8), in.s16(at + 6));
    at += words * 2;
  }
  auto with_header = [&](int left, int top, int right, int bottom) {
    // Coordinates beyond 16 bits stop at the limit instead of wrapping: 40000 becomes 32767.
    const auto clamp16 = [](long v) { return static_cast<std::uint16_t>(std::clamp<long>(v, -32768, 32767)); };
    // The key is written low word first and reads back as 0x9AC6CDD7. Then come the handle, the
    // frame, 96 units to the inch, two reserved words and the checksum.
    const std::uint16_t words[11] = {0xCDD7, 0x9AC6, 0, clamp16(left), clamp16(top), clamp16(right),
                                     clamp16(bottom), 96, 0, 0, 0};
    std::vector<std::uint8_t> out;
    for (std::uint16_t w : words) {
      out.push_back(static_cast<std::uint8_t>(w & 0xFF));
      out.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    out.insert(out.end(), file.begin(), file.end());
    return out;
  };
  if (ext) {
    // An origin of (10, 20) with an extent of (300, 200) gives the frame 10, 20, 310, 220.
    const int x = org ? org->first : 0, y = org ? org->second : 0;
    return with_header(x, y, x + ext->first, y + ext->second);
  }
  // No window: the box around every point drawn, read in the records' own
  // units (a frame of one unit leaves them as they are).
  const std::vector<std::uint8_t> unit_frame = with_header(0, 0, 1, 1);
  PlaceableMetafile raw{std::span<const std::uint8_t>(unit_frame)};
  if (!raw.load()) return {};
  double l = 0, t = 0, r = 0, b = 0;
  bool any = false;
  for (const MetaRecord& rec : raw.records())
    for (const MetaPoint& p : rec.points) {
      // The first point sets all four sides; starting from zero would stretch the box to the
      // origin.
      if (!any) l = r = p.x, t = b = p.y, any = true;
      l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
    }
  // A flat box would give a frame without size, which parse_records refuses.
  if (!any || r <= l || b <= t) return {};
  return with_header(static_cast<int>(std::floor(l)), static_cast<int>(std::floor(t)),
                     static_cast<int>(std::ceil(r)), static_cast<int>(std::ceil(b)));
}

MetafilePicture::MetafilePicture(std::span<const std::uint8_t> file) { open(file); }

MetafilePicture::MetafilePicture(const fs::path& path) {
  if (auto bytes = read_picture_bytes(path, nullptr)) open(*bytes);
}

MetafilePicture::~MetafilePicture() = default;

// Sets emf_ or wmf_, not both; if no form fits, neither is set. For the placeable and plain forms
// readable_ covers the headers only, as their records wait for the first play().
void MetafilePicture::open(std::span<const std::uint8_t> file) {
  if (is_enhanced_metafile(file)) {
    emf_ = std::make_unique<EnhancedMetafile>(file);
    readable_ = emf_->readable();
    width_ = emf_->width();
    height_ = emf_->height();
    return;
  }
  ByteView in(file);
  if (in.has(0, 4) && in.u32(0) == kPlaceableKey) {
    wmf_ = std::make_unique<PlaceableMetafile>(std::span<const std::uint8_t>(file));
    readable_ = wmf_->has_file() && !wmf_->unreadable();
    // As the print program sizes it: the bounding box's right and bottom.
    width_ = wmf_->width() > 0 ? wmf_->width() : 32;
    height_ = wmf_->height() > 0 ? wmf_->height() : 32;
    return;
  }
  std::vector<std::uint8_t> placed = placeable_from_plain(file);
  if (placed.empty()) return;
  wmf_ = std::make_unique<PlaceableMetafile>(std::span<const std::uint8_t>(placed));
  readable_ = wmf_->has_file() && !wmf_->unreadable();
  // The frame in its own units, made smaller by a whole factor when it
  // would not fit a screen.
  const auto& f = wmf_->placeable();
  // The sides may run backwards or coincide, so the size is made positive and at least 1.
  const int w = std::max(1, std::abs(f.right - f.left)), h = std::max(1, std::abs(f.bottom - f.top));
  // Division rounded up: a frame of 5000 by 3000 gets factor 3 and becomes 1666 by 1000, while
  // 2048 still gets factor 1.
  const int factor = (std::max(w, h) + 2047) / 2048;
  width_ = std::max(1, w / factor);
  height_ = std::max(1, h / factor);
}

bool MetafilePicture::play(MetafileDevice& device, const PictureRect& destination) {
  // Must come first, because neither pointer may be set when the file was not readable.
  if (!readable_) return false;
  if (emf_) return emf_->play(device, destination);
  return wmf_->play(device, destination);
}

bool is_metafile(const fs::path& path) {
  std::uint8_t head[20] = {};
  std::uintmax_t length = 0;
  // A head that cannot be read counts as empty.
  const std::size_t got = read_picture_head(path, head, length).value_or(0);
  return is_metafile(std::span<const std::uint8_t>(head, got), length, path);
}

bool is_metafile(std::span<const std::uint8_t> head, std::uintmax_t length, const fs::path& path) {
  ByteView view(head);
  if (view.has(0, 4) && view.u32(0) == kPlaceableKey) return true;
  // A plain metafile has no key to recognise, so the extension decides, but only after known
  // picture formats are ruled out: a bitmap named .wmf is not taken for a metafile.
  if (detect_picture_kind(head, length) != PictureKind::Unknown) return false;
  std::string ext = path.extension().string();
  // The cast matters because tolower is undefined for negative char values.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".wmf";
}

}  // namespace prentis
