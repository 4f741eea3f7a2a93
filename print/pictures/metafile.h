#pragma once
// Placeable Windows metafiles: the 22-byte placeable header, the metafile
// header, and the drawing records, turned into shapes that any device can
// draw. Coordinates of a recorded shape run from 0 to 1 across the
// metafile's frame; playing maps them into a destination rectangle.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "picture.h"

namespace prentis {

inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
// What the print program shows when a metafile cannot be read or played.
inline constexpr const char* kMetafileUnreadableText = "MetaFile 無法讀取";
inline constexpr const char* kMetafileUnreadableCaption = "錯誤";
inline constexpr const char* kMetafilePlayErrorText = "Play Error";
inline constexpr const char* kMetafilePlayErrorCaption = "MetaFile";

struct MetaPoint {
  double x = 0, y = 0;
  bool operator==(const MetaPoint&) const = default;
};

// Colours are 0x00RRGGBB.
struct MetaPen {
  enum Style { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5 };
  int style = Solid;
  double width = 0;  // 0: the thinnest line the device draws
  std::uint32_t colour = 0;
};

struct MetaBrush {
  enum Style { Solid = 0, Null = 1, Hatched = 2 };
  int style = Solid;
  std::uint32_t colour = 0xFFFFFF;
  int hatch = 0;  // 0..5: horizontal, vertical, falling, rising, cross, diagonal cross
};

struct MetaFont {
  double height = 0;  // of the character cell; in frame units, then device pixels
  int weight = 400;
  bool italic = false;
  bool underline = false;
  int escapement = 0;  // tenths of a degree
  int charset = 0;     // 136: Big5 text
  std::string face;
};

enum class MetaShape { Polyline, Polygon, Rectangle, RoundRectangle, Ellipse, Arc, Pie, Chord, Text, Image };

struct MetaRecord {
  MetaShape shape = MetaShape::Polyline;
  // Polyline, polygon: its points. Rectangle, round rectangle, ellipse: two
  // corners. Arc, pie, chord: two corners, the start and the end point.
  // Text: the reference point. Image: the corners it is stretched to.
  std::vector<MetaPoint> points;
  MetaPoint corner;  // round rectangle: width and height of the corner ellipse
  MetaPen pen;
  MetaBrush brush;
  bool winding_fill = false;
  std::string text;  // bytes as stored (the font's character set)
  MetaFont font;
  std::uint32_t text_colour = 0;
  int text_align = 0;  // the metafile's alignment flags
  bool opaque_background = true;
  std::uint32_t background = 0xFFFFFF;
  std::shared_ptr<const ArgbImage> image;  // a bitmap the metafile holds
};

// Draws one shape whose coordinates, pen width and font height are device
// pixels (each within +-1e8).
class MetafileDevice {
 public:
  virtual ~MetafileDevice() = default;
  virtual void draw_shape(const MetaRecord& shape) = 0;
};

class PlaceableMetafile {
 public:
  struct PlaceableHeader {
    std::uint32_t key = 0;
    std::uint16_t handle = 0;
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
    std::uint16_t units_per_inch = 0;
    std::uint32_t reserved = 0;
    std::uint16_t checksum = 0;
  };
  struct MetaHeader {
    std::uint16_t type = 0, header_size = 0, version = 0;
    std::uint32_t size_in_words = 0;
    std::uint16_t objects = 0;
    std::uint32_t max_record = 0;
    std::uint16_t parameters = 0;
  };

  // Opens and reads the two headers. A file that does not open leaves the
  // object without a file; a short file or a wrong key also sets unreadable().
  explicit PlaceableMetafile(const std::filesystem::path& path);
  // The same from a file held in memory.
  explicit PlaceableMetafile(std::span<const std::uint8_t> file);

  bool has_file() const { return !file_.empty(); }
  // The headers or the records could not be read: the caller shows
  // kMetafileUnreadableText.
  bool unreadable() const { return unreadable_; }
  const PlaceableHeader& placeable() const { return placeable_; }
  const MetaHeader& header() const { return header_; }
  // The size: the bounding box's right and bottom.
  int width() const { return placeable_.right; }
  int height() const { return placeable_.bottom; }

  // Reads the records (size in words x 2 bytes from offset 22). False when
  // there is no file or the file holds fewer bytes.
  bool load();
  bool loaded() const { return loaded_; }
  const std::vector<MetaRecord>& records() const { return records_; }

  // Loads when needed and draws every shape into the rectangle. False when
  // nothing could be loaded or a record was damaged (the caller shows
  // kMetafilePlayErrorText); the shapes before a damaged record are drawn.
  bool play(MetafileDevice& device, const PictureRect& destination);

 private:
  void read_headers();
  void parse_records(std::span<const std::uint8_t> bits);

  std::vector<std::uint8_t> file_;
  PlaceableHeader placeable_;
  MetaHeader header_;
  bool unreadable_ = false;
  bool loaded_ = false;
  bool damaged_ = false;
  std::vector<MetaRecord> records_;
};

// A metafile by its content (the placeable key) or, when the content does
// not say, by the extension ".wmf" (any case). Letters elsewhere in the
// path do not count.
bool is_metafile(const std::filesystem::path& path);
// The same by a file's first bytes, its length and its name.
bool is_metafile(std::span<const std::uint8_t> head, std::uintmax_t length, const std::filesystem::path& path);

// Maps recorded shapes (0 to 1 across the frame) into the rectangle and
// hands each to the device.
void play_shapes(const std::vector<MetaRecord>& records, MetafileDevice& device,
                 const PictureRect& destination);

// A Windows metafile without the placeable header, given one: its frame is
// the window its records set, or, when they set none, the box around
// everything they draw. Empty when the bytes are no such metafile.
std::vector<std::uint8_t> placeable_from_plain(std::span<const std::uint8_t> file);

class EnhancedMetafile;

// Any metafile the readers know: placeable, plain (no placeable header) or
// enhanced (EMF). The image browser shows them all.
class MetafilePicture {
 public:
  explicit MetafilePicture(std::span<const std::uint8_t> file);
  explicit MetafilePicture(const std::filesystem::path& path);
  ~MetafilePicture();

  bool readable() const { return readable_; }
  // Its size on a screen, in pixels.
  int width() const { return width_; }
  int height() const { return height_; }
  // False when it could not be played whole.
  bool play(MetafileDevice& device, const PictureRect& destination);

 private:
  void open(std::span<const std::uint8_t> file);

  std::unique_ptr<PlaceableMetafile> wmf_;
  std::unique_ptr<EnhancedMetafile> emf_;
  bool readable_ = false;
  int width_ = 0, height_ = 0;
};

}  // namespace prentis
