#include "ming_face.h"

#include <hpdf_font.h>

#include <array>
#include <utility>

namespace prentis {

namespace {

// The single-byte characters (blank to "~") under the ETen-B5 encodings.
constexpr HPDF_UINT16 kFirstSingleByteCid = 13648;
constexpr std::size_t kSingleByteCount = 95;
// Their width in the font: half of a two-byte character's, so that every
// byte is half an em wide.
constexpr HPDF_INT16 kSingleByteWidth = 500;

// The face's metrics as libharu gives them for its Ming face, less its
// width table. That table gives half width to some 130 full-width
// characters (井, 外, 先 ...) and the library looks every character it
// writes up in it entry by entry. Without it every two-byte character is
// one em wide in the font (the default width), which is what the glyphs
// are; the single-byte characters take kSingleByteWidth.
HPDF_STATUS define_ming(HPDF_FontDef face) {
  static const auto single_byte_widths = [] {
    std::array<HPDF_CID_Width, kSingleByteCount + 1> widths{};
    for (HPDF_UINT16 i = 0; i < kSingleByteCount; ++i) widths[i] = {static_cast<HPDF_UINT16>(kFirstSingleByteCid + i), kSingleByteWidth};
    widths[kSingleByteCount] = {0xFFFF, 0};
    return widths;
  }();
  if (const HPDF_STATUS status = HPDF_CIDFontDef_AddWidth(face, single_byte_widths.data()); status != HPDF_OK) return status;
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
  char regular[] = "MSung-Light";
  char bold[] = "MSung-Light,Bold";
  const std::pair<char*, HPDF_FontDef_InitFunc> faces[] = {{regular, define_ming}, {bold, define_ming_bold}};
  for (const auto& [name, define] : faces) {
    HPDF_FontDef face = HPDF_CIDFontDef_New(pdf->mmgr, name, define);
    if (!face || HPDF_Doc_RegisterFontDef(pdf, face) != HPDF_OK) return false;
  }
  return true;
}

bool name_installed_family(HPDF_Doc pdf, HPDF_Font font, const char* family) {
  if (!font || !family || !*family) return false;
  const auto* attr = static_cast<HPDF_FontAttr>(font->attr);
  if (!attr || !attr->descendant_font) return false;
  auto descriptor = static_cast<HPDF_Dict>(HPDF_Dict_GetItem(attr->descendant_font, "FontDescriptor", HPDF_OCLASS_DICT));
  if (!descriptor) return false;
  if (HPDF_Dict_GetItem(descriptor, "FontFamily", HPDF_OCLASS_STRING)) return true;  // named before
  HPDF_String name = HPDF_String_New(pdf->mmgr, family, nullptr);
  return name && HPDF_Dict_Add(descriptor, "FontFamily", name) == HPDF_OK;
}

}  // namespace prentis
