#include "vertical_forms.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "document_fonts.h"
#include "platform/codec.h"

namespace prentis {

char32_t vertical_form(char32_t c) {
  switch (c) {
    case U'，': return U'︐';
    case U'、': return U'︑';
    case U'。': return U'︒';
    case U'：': return U'︓';
    case U'；': return U'︔';
    case U'！': return U'︕';
    case U'？': return U'︖';
    case U'〖': return U'︗';
    case U'〗': return U'︘';
    case U'…': return U'︙';
    case U'‥': return U'︰';
    case U'—': return U'︱';
    case U'–': return U'︲';
    case U'（': return U'︵';
    case U'）': return U'︶';
    case U'｛': return U'︷';
    case U'｝': return U'︸';
    case U'〔': return U'︹';
    case U'〕': return U'︺';
    case U'【': return U'︻';
    case U'】': return U'︼';
    case U'《': return U'︽';
    case U'》': return U'︾';
    case U'〈': return U'︿';
    case U'〉': return U'﹀';
    case U'「': return U'﹁';
    case U'」': return U'﹂';
    case U'『': return U'﹃';
    case U'』': return U'﹄';
    default: return c;
  }
}

namespace {

// The one code point a Big5 character stands for; none for anything else.
std::optional<char32_t> code_point(std::string_view big5_char) {
  const std::string utf8 = platform::big5_to_utf8(big5_char);
  const auto* b = reinterpret_cast<const unsigned char*>(utf8.data());
  if (utf8.size() == 3 && (b[0] & 0xF0) == 0xE0)
    return static_cast<char32_t>(((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
  if (utf8.size() == 2 && (b[0] & 0xE0) == 0xC0) return static_cast<char32_t>(((b[0] & 0x1F) << 6) | (b[1] & 0x3F));
  return std::nullopt;
}

// The character in Big5, when it has a Big5 form that comes back whole.
std::string big5_of(char32_t c) {
  std::string utf8;
  if (c < 0x800) {
    utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  } else {
    utf8 = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
  }
  const std::string big5 = platform::utf8_to_big5(utf8);
  return big5.size() == 2 && platform::big5_to_utf8(big5) == utf8 ? big5 : std::string();
}

// A face of the installed family, opened once, with the middle of the ink
// of its glyphs in ems.
class MeasuredFace {
 public:
  explicit MeasuredFace(const std::string& family) {
    const std::optional<FaceFile> file = face_file(family);
    if (!file || FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, file->path.c_str(), file->index, &face_) != 0) face_ = nullptr;
  }
  ~MeasuredFace() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  MeasuredFace(const MeasuredFace&) = delete;
  MeasuredFace& operator=(const MeasuredFace&) = delete;

  // None when the face has no glyph for the character, or draws nothing.
  std::optional<std::pair<double, double>> ink_middle(char32_t c) {
    if (!face_ || face_->units_per_EM == 0) return std::nullopt;
    const FT_UInt glyph = FT_Get_Char_Index(face_, c);
    if (glyph == 0 || FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) != 0) return std::nullopt;
    if (face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face_->glyph->outline.n_points == 0) return std::nullopt;
    FT_BBox box;
    FT_Outline_Get_CBox(&face_->glyph->outline, &box);
    const double em = face_->units_per_EM;
    return std::make_pair((box.xMin + box.xMax) / 2.0 / em, (box.yMin + box.yMax) / 2.0 / em);
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

}  // namespace

VerticalGlyph vertical_glyph(std::string_view big5_char, const std::string& family) {
  const std::optional<char32_t> c = code_point(big5_char);
  if (!c || vertical_form(*c) == *c) return {};
  // Exports may run side by side; each family is opened once and each
  // character measured once.
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<MeasuredFace>> faces;
  static std::map<std::pair<std::string, char32_t>, VerticalGlyph> known;
  const std::lock_guard<std::mutex> lock(guard);
  if (const auto it = known.find({family, *c}); it != known.end()) return it->second;
  std::unique_ptr<MeasuredFace>& face = faces[family];
  if (!face) face = std::make_unique<MeasuredFace>(family);

  const char32_t form = vertical_form(*c);
  VerticalGlyph out;
  out.big5 = std::string(big5_char);
  // Ellipses and dashes: the form is the character turned a quarter.
  const bool turned_form = *c == U'…' || *c == U'‥' || *c == U'—' || *c == U'–';
  const auto form_ink = face->ink_middle(form);
  // Big5's own vertical form wherever Big5 has one, whatever faces are
  // installed: every face of the collection draws it upright in the column.
  std::string form_big5 = big5_of(form);
  if (!form_big5.empty()) {
    out.big5 = std::move(form_big5);  // the form's own glyph, as on paper
  } else if (turned_form) {
    out.upright = true;
  } else if (const auto ink = form_ink ? face->ink_middle(*c) : std::nullopt) {
    out.shift_x = form_ink->first - ink->first;
    out.shift_y = form_ink->second - ink->second;
  }
  known.emplace(std::make_pair(family, *c), out);
  return out;
}

}  // namespace prentis
