#pragma once
// The Traditional-Chinese CID face of the PDF output, "MingLiU" and
// "MingLiU,Bold", made known to a libharu document.
#include <hpdf.h>

namespace prentis {

// Registers both faces with the document (in place of HPDF_UseCNTFonts);
// false when the library refuses.
bool register_ming_faces(HPDF_Doc pdf);

}  // namespace prentis
