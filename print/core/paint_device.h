#pragma once
// The one drawing interface of the print program. Pages are drawn through
// it onto the screen, a printer or an image (QPainter), into a PDF file
// (libharu), or into a recording that tests read back. Coordinates are
// device pixels of the page, origin at the top-left of the printable area,
// y growing downwards.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "page_model.h"

namespace prentis {

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Colour&) const = default;
};

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

enum class PenStyle { Solid, Dot, Dash, DashDot, DashDotDot, None };
enum class PenCap { Default, Round, Square, Flat };

struct Pen {
  Colour colour;
  int width = 1;
  PenStyle style = PenStyle::Solid;
  PenCap cap = PenCap::Default;
};

// Hatch patterns 0..5: horizontal, vertical, forward diagonal, backward
// diagonal, cross, diagonal cross.
enum class BrushKind { None, Solid, Hatch };
struct Brush {
  BrushKind kind = BrushKind::None;
  Colour colour;
  int hatch = 0;
};

// A created font as the devices draw it.
struct DeviceFont {
  std::string family;  // installed family, UTF-8
  std::string face;    // the face name the document asked for, Big5
  int height = 0;      // character height in pixels
  int width = 0;       // average (half-width) character width in pixels; 0: natural
  bool bold = false;
  bool vertical = false;  // an "@" face
  int charset = 136;
};

struct TextStyle {
  Colour colour;
  bool opaque = false;  // fill the background rectangle first
  Colour background{255, 255, 255};
  Rect box;  // background rectangle (and clip) when opaque
};

// RGB pixels, rows top-down, three bytes a pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  bool empty() const { return width <= 0 || height <= 0; }
};

class PaintDevice {
 public:
  virtual ~PaintDevice() = default;

  // A print job (pictures marked screen-only are left out).
  virtual bool is_printing() const { return false; }
  // The part of the page the device shows; nothing outside it is drawn.
  virtual Rect visible_area() const = 0;
  // The drawing state of pen and brush as the device keeps it.
  virtual void set_pen(const Pen& pen) = 0;
  virtual void set_brush(const Brush& brush) = 0;
  virtual void move_to(Point p) = 0;
  // A line from the current position with the pen; the position moves.
  virtual void line_to(Point p) = 0;
  virtual void fill_rect(const Rect& r, const Brush& brush) = 0;
  // Outlined with the pen and filled with the current brush.
  virtual void rectangle(const Rect& r) = 0;
  // Filled with the current brush and outlined with the pen; false (and
  // nothing drawn) without points.
  virtual bool polygon(const std::vector<Point>& points) = 0;
  // An elliptic arc inside box, counter-clockwise from the radial through
  // start to the radial through end, with the pen.
  virtual void arc(const Rect& box, Point start, Point end) = 0;
  // Big5 text whose top-left is (x, y); every byte advances by `advance`
  // pixels (a two-byte character by twice that).
  virtual void text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
                    const TextStyle& style) = 0;
  virtual void image(const Rect& dest, const RgbImage& image) = 0;
  // A user-defined character (Big5 lead and trail byte) that no bitmap
  // draws, drawn as a blank box: a device that says what it could not
  // draw (the PDF's, which prints too) notes it.
  virtual void user_char_undrawn(unsigned /*lead*/, unsigned /*trail*/) {}
};

// The palette of the colour indexes of the code state (0..15).
Colour palette_colour(int index);

// Points of an elliptic arc as a polyline, for devices without arcs.
std::vector<Point> arc_points(const Rect& box, Point start, Point end, int segments = 16);

}  // namespace prentis
