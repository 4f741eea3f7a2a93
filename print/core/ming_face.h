#pragma once
// The Traditional-Chinese CID face of the PDF output, made known to a
// libharu document: "MSung-Light" and "MSung-Light,Bold" of the Adobe-CNS1
// collection, not embedded, which every CJK-capable viewer draws with a
// Traditional-Chinese face of its own (Acrobat's font pack has it by that
// name; poppler and Ghostscript map the collection to an installed face).
#include <hpdf.h>

namespace prentis {

inline constexpr const char* kMingFace = "MSung-Light";
inline constexpr const char* kMingBoldFace = "MSung-Light,Bold";

// Registers both faces with the document (in place of HPDF_UseCNTFonts);
// false when the library refuses.
bool register_ming_faces(HPDF_Doc pdf);

// Names the installed family that stands for the face (/FontFamily of its
// descriptor): poppler asks fontconfig for that family before any other
// Traditional-Chinese face, which would otherwise be the first face of a
// collection (AR PL UMing CN, with the mainland glyph forms). Viewers that
// have MSung-Light itself go on using it. False when the library refuses.
bool name_installed_family(HPDF_Doc pdf, HPDF_Font font, const char* family);

}  // namespace prentis
