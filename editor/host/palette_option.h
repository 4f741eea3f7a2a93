#pragma once
// [set basiccolor N R G B]: palette entry N (0..15) becomes the colour
// R, G, B (0..255 each); each word may be an expression. A wrong count or a
// value out of range: error 79 with the usage text, the palette unchanged.
// The new colour shows as rows are next painted.
#include <string>

int apply_basic_color(const std::string& value);
// The palette of a fresh start.
void reset_palette();
