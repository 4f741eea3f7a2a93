#pragma once
// Box-drawing characters, arrows and the double-line box characters drawn as
// strokes scaled to their cell, so that table borders meet exactly across
// characters and lines at any size and resolution.
#include "paint_device.h"

namespace prentis {

// Draws one glyph into cell (device pixels) in the palette colour; codes
// without a glyph draw nothing. False when the code has no glyph.
bool draw_symbol(PaintDevice& device, unsigned lead, unsigned trail, const Rect& cell,
                 int colour_index);

// The pen width of a cell of the given height: 1 up to 23, 2 up to 63, else 3.
int symbol_pen_width(int cell_height);

}  // namespace prentis
