#pragma once
// A face file of a few glyphs of an installed face, made by HarfBuzz's
// subsetter from the face it prepared for subsetting. The glyph outlines
// (glyf, loca and the head that names loca's format) are copied here
// instead: HarfBuzz sizes its buffer for them by the whole face's
// outlines, which for a Chinese face is over half a megabyte for a page of
// a few glyphs. The file is the same, byte for byte, either way.
#include <hb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace prentis {

// Who writes the subset's outlines: this code, which falls back on
// HarfBuzz for a face it cannot read, or HarfBuzz alone.
enum class OutlineWriter { copied, harfbuzz };

struct FaceSubset {
  std::string file;                    // empty when the face cannot be subset
  std::vector<std::uint16_t> numbers;  // glyphs[i]'s number in the file (0: left out)
  OutlineWriter writer = OutlineWriter::harfbuzz;  // who wrote the file's outlines
};

// The face file of glyph 0, these glyphs and those they are made of,
// numbered anew from 0 in their order, without the layout tables (a PDF
// viewer draws glyphs by number).
FaceSubset subset_face(hb_face_t* prepared, const std::vector<unsigned>& glyphs,
                       OutlineWriter writer = OutlineWriter::copied);

// The CFF outlines (the face's 'CFF ' table) of glyph 0 and these glyphs
// of an OpenType face with CFF outlines, as a PDF embeds them: the face
// itself, not one prepared for subsetting (preparing a collection of
// 65535 CFF glyphs takes seconds; subsetting it unprepared, milliseconds).
// A CID-keyed face keeps each glyph's CID, by which the PDF draws it; a
// face keyed by glyph names keeps the glyph numbers (keep_numbers), which
// a PDF takes as its CIDs. Empty when the face cannot be subset.
std::string subset_cff(hb_face_t* face, const std::vector<unsigned>& glyphs, bool keep_numbers);

}  // namespace prentis
