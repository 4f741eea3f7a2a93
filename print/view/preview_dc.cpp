#include "preview_dc.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <cmath>

#include "document_fonts.h"
#include "qt_paint_device.h"

namespace prentis {

MyPreviewDC::MyPreviewDC(PaintDevice& screen, const QPaintDevice& printer, double scale)
    : screen_(screen), printer_(printer), scale_(scale > 0 ? scale : 1.0) {}

void MyPreviewDC::text(int x, int y, std::string_view big5, int advance, const DeviceFont& font,
                       const TextStyle& style) {
  screen_.text(x, y, big5, advance, mirror_font(font), style);
}

DeviceFont MyPreviewDC::mirror_font(const DeviceFont& selected) {
  const auto key = std::make_tuple(selected.family, selected.height, selected.width, selected.bold, selected.vertical);
  if (const auto it = made_.find(key); it != made_.end()) return it->second;

  DeviceFont out = selected;
  if (selected.height > 0) {
    // What the printer makes of the request: its family and weight.
    const QFont printer_font(qt_device_font(selected), &printer_);
    const QFontInfo printed(printer_font);
    out.family = printed.family().toStdString();
    out.bold = printed.bold();
    out.height = selected.height;
    out.width = selected.width;  // the document's width, not the face's own

    // The same font as the screen draws it at the preview's size.
    DeviceFont shown = out;
    shown.height = std::max(1, static_cast<int>(std::lround(out.height * scale_)));
    shown.width = static_cast<int>(std::lround(out.width * scale_));
    const int wanted = shown.height;
    if (QFontInfo(qt_device_font(shown)).pixelSize() > wanted + 1) {
      // The face cleared: the Traditional-Chinese fallback face draws it
      // (Qt's default family would leave the characters to any face).
      out.family = traditional_face();
    }
  }
  made_.emplace(key, out);
  return out;
}

}  // namespace prentis
