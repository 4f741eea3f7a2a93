#pragma once
// An installed face written into a PDF: only the glyphs the document drew,
// as a CID font (TrueType outlines as a CIDFontType2 whose codes are the
// face's glyph numbers, CFF outlines as a CIDFontType0C whose codes are
// the glyphs' CIDs).
// Every viewer then draws the very outlines the printer was given (the
// Taiwan forms of a Taiwan face above all), whatever faces it has itself.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace prentis {

class InstalledFace;
class StreamCompressor;

// The code point a Big5 character (one byte, or a lead and trail byte)
// stands for; none when it stands for none, or for more than one.
std::optional<char32_t> big5_code_point(std::string_view big5_char);

class EmbeddedFont {
 public:
  // The face of an installed family; none when the family has no face file
  // that can be read and subset.
  static std::unique_ptr<EmbeddedFont> open(const std::string& family);
  ~EmbeddedFont();
  EmbeddedFont(const EmbeddedFont&) = delete;
  EmbeddedFont& operator=(const EmbeddedFont&) = delete;

  // The installed family it is the face of.
  const std::string& family() const { return family_; }
  // The face's glyph for a code point, as the PDF's text names it (its
  // code: the glyph number, or the CID of a CFF face); 0 when it has none.
  unsigned glyph(char32_t c) const;
  // Where the glyph's ink box lies (ems): its advance, and the face's
  // ascent and descent (the descent as a positive number).
  double advance(unsigned glyph) const;
  double ascent() const;
  double descent() const;
  // A glyph drawn `width` thousandths of an em apart from the next, for
  // the text c (what an extractor reads for it).
  void use(unsigned glyph, int width, char32_t c);
  // The font's dictionary in the PDF doc (an HPDF_Doc), made on first call.
  void* dictionary(void* doc);
  // Puts the subset of the used glyphs, their widths and their text into
  // the dictionary, compressed with streams; false, with the reason, when
  // that fails.
  bool finish(void* doc, StreamCompressor& streams, std::string& why);

 private:
  EmbeddedFont(std::shared_ptr<InstalledFace> face, std::string family);

  std::shared_ptr<InstalledFace> face_;
  std::string family_;
  void* dict_ = nullptr;  // HPDF_Dict of the Type0 font
  std::map<unsigned, std::pair<int, char32_t>> used_;  // glyph: width, text
};

}  // namespace prentis
