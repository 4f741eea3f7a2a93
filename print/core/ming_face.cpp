#include "ming_face.h"

#include <utility>

namespace prentis {

namespace {

// The face as libharu defines it, less its width table. That table gives
// half width to some 130 full-width characters (井, 外, 先 ...) while the
// letters stay at full width, and the library looks every character it
// writes up in it entry by entry. Without it every character is one em wide
// in the font (the default width), which is what the glyphs are; the PDF
// device sets each glyph on the layout's grid whatever the font's width.
HPDF_STATUS define_ming(HPDF_FontDef face) {
  face->ascent = 800;
  face->descent = -199;
  face->cap_height = 769;
  face->font_bbox = HPDF_Box{0, -199, 1000, 800};  // left, bottom, right, top
  face->flags = HPDF_FONT_SYMBOLIC + HPDF_FONT_FIXED_WIDTH + HPDF_FONT_SERIF;
  face->italic_angle = 0;
  face->stemv = 78;
  face->type = HPDF_FONTDEF_TYPE_CID;
  face->valid = HPDF_TRUE;
  return HPDF_OK;
}

HPDF_STATUS define_ming_bold(HPDF_FontDef face) {
  const HPDF_STATUS status = define_ming(face);
  return status != HPDF_OK ? status : HPDF_CIDFontDef_ChangeStyle(face, HPDF_TRUE, HPDF_FALSE);
}

}  // namespace

bool register_ming_faces(HPDF_Doc pdf) {
  char regular[] = "MingLiU";
  char bold[] = "MingLiU,Bold";
  const std::pair<char*, HPDF_FontDef_InitFunc> faces[] = {{regular, define_ming}, {bold, define_ming_bold}};
  for (const auto& [name, define] : faces) {
    HPDF_FontDef face = HPDF_CIDFontDef_New(pdf->mmgr, name, define);
    if (!face || HPDF_Doc_RegisterFontDef(pdf, face) != HPDF_OK) return false;
  }
  return true;
}

}  // namespace prentis
