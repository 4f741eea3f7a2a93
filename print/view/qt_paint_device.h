#pragma once
// The paint device over QPainter: the screen, a printer, a PDF writer or an
// image. Page coordinates are mapped onto the painter by the caller's
// transform (see QtPaintDevice::map_page).
#include <QFontMetricsF>
#include <QPainter>

#include "paint_device.h"

namespace prentis {

class QtPaintDevice : public PaintDevice {
 public:
  // area: the part of the page (page pixels) the painter shows.
  QtPaintDevice(QPainter& painter, Rect area, bool printing)
      : p_(painter), area_(area), printing_(printing) {}

  // Sets the painter's transform so that page pixels at doc_dpi land on a
  // device of device_dpi, the printable area's top-left at the given offset
  // (device pixels) from the device's origin, scaled by zoom.
  static void map_page(QPainter& painter, double doc_dpi_x, double doc_dpi_y, double device_dpi_x,
                       double device_dpi_y, QPointF offset, double zoom = 1.0);

  bool is_printing() const override { return printing_; }
  Rect visible_area() const override { return area_; }
  void set_pen(const Pen& pen) override;
  void set_brush(const Brush& brush) override;
  void move_to(Point p) override { at_ = p; }
  void line_to(Point p) override;
  void fill_rect(const Rect& r, const Brush& brush) override;
  void rectangle(const Rect& r) override;
  bool polygon(const std::vector<Point>& points) override;
  void arc(const Rect& box, Point start, Point end) override;
  void text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
            const TextStyle& style) override;
  void image(const Rect& dest, const RgbImage& image) override;

 private:
  // A character of a vertical face: turned a quarter to the left in its
  // cell, whose top-left is (x, y), drawn with the face unstretched.
  void turned_character(int x, int y, const QString& character, const DeviceFont& df, const QFont& font,
                        const QFontMetricsF& metrics);

  QPainter& p_;
  Rect area_;
  bool printing_;
  Point at_;
};

QBrush qt_brush(const Brush& brush);
// The QFont of a device font: its family at its pixel height, stretched to
// its width.
QFont qt_device_font(const DeviceFont& font);

}  // namespace prentis
