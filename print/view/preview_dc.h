#pragma once
// The preview's device context. The preview draws the pages the printer
// prints, at the printer's layout: the same positions and per-character
// advances. Fonts are mirrored from the printer: each screen font is the
// font the printer makes for the face the document selected (the installed
// family and weight it resolves to), keeping the width the document asked
// for, so narrowed and widened characters look on screen as they come out on
// paper. A family that cannot be drawn as small as the preview needs (a face
// with fixed sizes only comes out taller) gives way to the default family.
#include <QPaintDevice>

#include <map>
#include <tuple>

#include "paint_device.h"

namespace prentis {

class MyPreviewDC : public PaintDevice {
 public:
  // screen: where the preview draws; printer: a device at the printer's
  // resolution whose fonts stand for the printer's; scale: screen pixels
  // per page pixel.
  MyPreviewDC(PaintDevice& screen, const QPaintDevice& printer, double scale);

  bool is_printing() const override { return false; }
  Rect visible_area() const override { return screen_.visible_area(); }
  void set_pen(const Pen& pen) override { screen_.set_pen(pen); }
  void set_brush(const Brush& brush) override { screen_.set_brush(brush); }
  void move_to(Point p) override { screen_.move_to(p); }
  void line_to(Point p) override { screen_.line_to(p); }
  void fill_rect(const Rect& r, const Brush& brush) override { screen_.fill_rect(r, brush); }
  void rectangle(const Rect& r) override { screen_.rectangle(r); }
  bool polygon(const std::vector<Point>& points) override { return screen_.polygon(points); }
  void arc(const Rect& box, Point start, Point end) override { screen_.arc(box, start, end); }
  void text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
            const TextStyle& style) override;
  void image(const Rect& dest, const RgbImage& image) override { screen_.image(dest, image); }

  // The screen font for a font the document selected.
  DeviceFont mirror_font(const DeviceFont& selected);

 private:
  PaintDevice& screen_;
  const QPaintDevice& printer_;
  double scale_;
  std::map<std::tuple<std::string, int, int, bool, bool>, DeviceFont> made_;
};

}  // namespace prentis
