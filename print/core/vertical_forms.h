#pragma once
// The vertical forms of the punctuation that points along a line (commas,
// colons, brackets, dashes): a vertical face draws them in place of the
// character, turned with it, so that they read right once the page is
// turned for reading down the column. The screen and the printer draw the
// form's glyph of the installed face; the PDF, whose viewers draw it with
// faces of their own, draws it as `vertical_glyph` says.
#include <string>
#include <string_view>

namespace prentis {

// The vertical form of a character, or the character itself.
char32_t vertical_form(char32_t c);

// How the PDF draws one Big5 character of a vertical face, turned, for it
// to look as the face's form glyph does on paper.
struct VerticalGlyph {
  // The Big5 character to write with the horizontal encoding (the form
  // itself where Big5 has it, else the character); empty: the character
  // has no form, written with the vertical encoding as it is.
  std::string big5;
  // Where the form's ink lies against the written glyph's, in ems of the
  // upright glyph (x to the right, y up).
  double shift_x = 0;
  double shift_y = 0;
  // The form is the character turned (an ellipsis, a dash) and Big5 lacks
  // it: the character written upright lies as the turned form does.
  bool upright = false;
};

// For the installed family `family` (the one viewers draw the PDF's face
// with; empty where none is installed): a form Big5 has is written as it
// is, whatever the family has; a character without a form, or whose form
// the family lacks, needs no shift.
VerticalGlyph vertical_glyph(std::string_view big5_char, const std::string& family);

}  // namespace prentis
