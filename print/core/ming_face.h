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

}  // namespace prentis
