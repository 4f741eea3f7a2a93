#pragma once
// Drawing a text run: font choice, vertical alignment, shading, reverse
// video, colours, underlines and frames; symbol runs as vector glyphs.
#include "paint_device.h"

namespace prentis {

struct DocumentFont;

// The device form of one of the document's created fonts.
DeviceFont device_font(const DocumentFont& font);

// Draws the run with the live state (the state region's).
void draw_text_run(const TextRun& run, PaintDevice& device, CPrentisDoc& doc,
                   const PrintLine& line);

}  // namespace prentis
