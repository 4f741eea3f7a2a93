#pragma once
// A paint device that records what is drawn, for tests and for checking a
// page's drawing without any output.
#include <string>
#include <vector>

#include "paint_device.h"

namespace prentis {

struct RecordedOp {
  enum Kind { Line, Fill, Rectangle, Polygon, Arc, Text, Image } kind = Line;
  Pen pen;        // lines, rectangles, polygons, arcs
  Brush brush;    // fills, rectangles, polygons
  Point from, to; // a line
  Rect rect;      // fill, rectangle, arc box, image destination, text box
  std::vector<Point> points;
  std::string text;  // Big5
  int advance = 0;
  DeviceFont font;
  TextStyle style;
  RgbImage image;  // an image's pixels
};

class RecordingDevice : public PaintDevice {
 public:
  explicit RecordingDevice(Rect area = {-(1 << 20), -(1 << 20), 1 << 20, 1 << 20},
                           bool printing = false)
      : area_(area), printing_(printing) {}

  bool is_printing() const override { return printing_; }
  Rect visible_area() const override { return area_; }
  void set_pen(const Pen& pen) override { pen_ = pen; }
  void set_brush(const Brush& brush) override { brush_ = brush; }
  void move_to(Point p) override { at_ = p; }
  void line_to(Point p) override;
  void fill_rect(const Rect& r, const Brush& brush) override;
  void rectangle(const Rect& r) override;
  bool polygon(const std::vector<Point>& points) override;
  void arc(const Rect& box, Point start, Point end) override;
  void text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
            const TextStyle& style) override;
  void image(const Rect& dest, const RgbImage& image) override;

  // Operations of one kind, in drawing order.
  std::vector<RecordedOp> of(RecordedOp::Kind kind) const;

  std::vector<RecordedOp> ops;

 private:
  Rect area_;
  bool printing_;
  Pen pen_;
  Brush brush_;
  Point at_;
};

}  // namespace prentis
