#include "embedded_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <hpdf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "document_fonts.h"
#include "face_subset.h"
#include "pdf_streams.h"
#include "platform/codec.h"

namespace prentis {

namespace {

// The CIDToGIDMap of a subset: two bytes, high first, for every glyph
// number of the face from 0 to the highest used, its number in the face
// file (0 for those not used).
std::string glyph_map(const std::vector<unsigned>& glyphs, const std::vector<std::uint16_t>& numbers) {
  std::string bytes(2 * (glyphs.empty() ? 1 : std::size_t{glyphs.back()} + 1), '\0');
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    bytes[2 * std::size_t{glyphs[i]}] = static_cast<char>(numbers[i] >> 8);
    bytes[2 * std::size_t{glyphs[i]} + 1] = static_cast<char>(numbers[i] & 0xFF);
  }
  return bytes;
}

}  // namespace

// How a face's outlines are stored, and so how the PDF holds them.
enum class Outlines {
  none,        // neither (or CFF2, which a PDF cannot hold): not embedded
  truetype,    // glyf: a CIDFontType2, drawn by glyph number through a CIDToGIDMap
  cff_cid,     // CFF keyed by CID (the CJK collections): a CIDFontType0C, drawn by CID
  cff_named,   // CFF keyed by glyph name: a CIDFontType0C whose CIDs are its glyph numbers
};

namespace {

bool has_table(hb_face_t* face, hb_tag_t tag) {
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  const bool there = hb_blob_get_length(blob) > 0;
  hb_blob_destroy(blob);
  return there;
}

}  // namespace

// A face file opened once a run and shared by every PDF made in it
// (HarfBuzz objects may be read from several threads at once).
//
// The PDF's text names each glyph by a code: for a TrueType face the
// face's glyph number, for a CFF face its CID (the glyph number where the
// face is keyed by names), which a CIDFontType0C subset keeps.
class InstalledFace {
 public:
  InstalledFace(hb_blob_t* blob, const FaceFile& file)
      : face_(hb_face_create(blob, static_cast<unsigned>(file.index))), font_(hb_font_create(face_)) {
    upem_ = hb_face_get_upem(face_);
    hb_font_extents_t e{};
    if (hb_font_get_h_extents(font_, &e) && upem_ > 0) {
      ascent_ = static_cast<double>(e.ascender) / upem_;
      descent_ = -static_cast<double>(e.descender) / upem_;
    }
    char name[128] = {};
    unsigned size = sizeof name;
    hb_ot_name_get_utf8(face_, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
    // A PDF name of letters and digits: what the face calls itself, if it can.
    for (const char* c = name; *c; ++c)
      if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '-')
        postscript_name_ += *c;
    if (postscript_name_.empty()) postscript_name_ = "Face";
    if (has_table(face_, HB_TAG('g', 'l', 'y', 'f'))) outlines_ = Outlines::truetype;
    else if (has_table(face_, HB_TAG('C', 'F', 'F', ' '))) outlines_ = read_cids(file) ? Outlines::cff_cid : Outlines::cff_named;
  }
  ~InstalledFace() {
    hb_face_destroy(prepared_);
    hb_font_destroy(font_);
    hb_face_destroy(face_);
  }
  InstalledFace(const InstalledFace&) = delete;
  InstalledFace& operator=(const InstalledFace&) = delete;

  // Whether the face has outlines that can be subset and embedded.
  bool usable() const { return upem_ > 0 && hb_face_get_glyph_count(face_) > 1 && outlines_ != Outlines::none; }
  Outlines outlines() const { return outlines_; }
  // The code of c (see above); 0 when the face has no glyph for it.
  unsigned glyph(char32_t c) const {
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(font_, c, &g) ? code_of(g) : 0;
  }
  double advance(unsigned code) const {
    return upem_ > 0 ? static_cast<double>(hb_font_get_glyph_h_advance(font_, glyph_of(code))) / upem_ : 1.0;
  }
  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  const std::string& postscript_name() const { return postscript_name_; }

  // A face file of only these glyphs (and those they are made of),
  // numbered anew from 0 in their order, and each glyph's new number
  // (numbers[i] for glyphs[i]; 0 for a glyph left out). The file is empty
  // when the face cannot be subset. The file and the glyph map go into the
  // PDF compressed, as the PDF's streams are.
  struct Subset {
    std::vector<unsigned> glyphs;
    std::vector<std::uint16_t> numbers;
    std::string file, compressed_file, compressed_map;
  };
  // The subset of these glyphs: one of the last few made when it is of the
  // same glyphs. A document exported again, or one form filled in anew,
  // draws the same glyphs, and the subsetter, whose buffers are sized by
  // the whole face, takes most of a short export's time.
  std::shared_ptr<const Subset> subset(const std::vector<unsigned>& glyphs, StreamCompressor& streams) const {
    {
      const std::lock_guard lock(recent_mutex_);
      for (auto it = recent_.begin(); it != recent_.end(); ++it)
        if ((*it)->glyphs == glyphs) {
          std::shared_ptr<const Subset> found = *it;
          recent_.erase(it);
          recent_.push_front(found);
          return found;
        }
    }
    std::shared_ptr<const Subset> made = make_subset(glyphs, streams);
    if (made->file.empty()) return made;
    const std::lock_guard lock(recent_mutex_);
    recent_.push_front(made);
    // A few of them, and no more bytes than a few (the newest always stays).
    std::size_t kept = 1, bytes = made->file.size();
    while (kept < recent_.size() && kept < kRecentSubsets && bytes + recent_[kept]->file.size() <= kRecentBytes)
      bytes += recent_[kept++]->file.size();
    recent_.resize(kept);
    return made;
  }

 private:
  static constexpr std::size_t kRecentSubsets = 32;
  static constexpr std::size_t kRecentBytes = 8u << 20;

  std::shared_ptr<const Subset> make_subset(const std::vector<unsigned>& glyphs, StreamCompressor& streams) const {
    auto made = std::make_shared<Subset>();
    made->glyphs = glyphs;
    if (outlines_ != Outlines::truetype) {
      // The text draws each glyph by its CID, which the subset keeps: no map.
      std::vector<unsigned> numbers;
      for (const unsigned code : glyphs) numbers.push_back(glyph_of(code));
      made->file = subset_cff(face_, numbers, outlines_ == Outlines::cff_named);
      if (!made->file.empty() && !streams.compress({made->file}, made->compressed_file))
        made->compressed_file.clear();
      return made;
    }
    FaceSubset subset = subset_face(prepared(), glyphs);
    made->file = std::move(subset.file);
    made->numbers = std::move(subset.numbers);
    if (!made->file.empty() && (!streams.compress({made->file}, made->compressed_file) ||
                                !streams.compress({glyph_map(glyphs, made->numbers)}, made->compressed_map))) {
      made->compressed_file.clear();
      made->compressed_map.clear();
    }
    return made;
  }

  // The face as the subsetter reads it, made once: every PDF of a run
  // subsets the same face, and a subset of one made ready takes a
  // fraction of the time.
  hb_face_t* prepared() const {
    std::call_once(prepared_once_, [this] { prepared_ = hb_subset_preprocess(face_); });
    return prepared_;
  }

  // Reads which CID each glyph of a CID-keyed CFF face has; false when
  // the face is not keyed by CIDs. Kept only where some CID is not its
  // glyph number (the CJK collections number their glyphs by CID).
  bool read_cids(const FaceFile& file) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    FT_Bool cid_keyed = 0;
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) == 0) {
      if (FT_Get_CID_Is_Internally_CID_Keyed(face, &cid_keyed) != 0) cid_keyed = 0;
      for (FT_Long g = 0; cid_keyed && g < face->num_glyphs; ++g) {
        FT_UInt cid = 0;
        if (FT_Get_CID_From_Glyph_Index(face, static_cast<FT_UInt>(g), &cid) != 0) cid = 0;
        if (cid == static_cast<FT_UInt>(g) && cid_of_glyph_.empty()) continue;
        if (cid_of_glyph_.empty())
          for (FT_Long same = 0; same < g; ++same) cid_of_glyph_.push_back(static_cast<unsigned>(same));
        cid_of_glyph_.push_back(cid);
      }
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    for (unsigned g = 0; g < cid_of_glyph_.size(); ++g) glyph_of_cid_.emplace(cid_of_glyph_[g], g);
    return cid_keyed != 0;
  }
  unsigned code_of(unsigned glyph) const { return glyph < cid_of_glyph_.size() ? cid_of_glyph_[glyph] : glyph; }
  unsigned glyph_of(unsigned code) const {
    if (cid_of_glyph_.empty()) return code;
    const auto it = glyph_of_cid_.find(code);
    return it == glyph_of_cid_.end() ? 0 : it->second;
  }

  hb_face_t* face_;
  hb_font_t* font_;
  Outlines outlines_ = Outlines::none;
  std::vector<unsigned> cid_of_glyph_;  // empty: each glyph's code is its number
  std::unordered_map<unsigned, unsigned> glyph_of_cid_;
  mutable std::once_flag prepared_once_;
  mutable hb_face_t* prepared_ = nullptr;
  mutable std::mutex recent_mutex_;
  mutable std::deque<std::shared_ptr<const Subset>> recent_;  // newest first
  unsigned upem_ = 0;
  double ascent_ = 0.88, descent_ = 0.12;
  std::string postscript_name_;
};

namespace {

// Every family's face, opened when first asked for (none: not installed,
// or not a face that can be embedded).
std::shared_ptr<InstalledFace> installed_face(const std::string& family) {
  static std::mutex guard;
  static std::map<std::string, std::shared_ptr<InstalledFace>> faces;
  const std::lock_guard lock(guard);
  if (const auto it = faces.find(family); it != faces.end()) return it->second;
  std::shared_ptr<InstalledFace> face;
  if (const std::optional<FaceFile> file = face_file(family)) {
    if (hb_blob_t* blob = hb_blob_create_from_file_or_fail(file->path.c_str())) {
      face = std::make_shared<InstalledFace>(blob, *file);
      hb_blob_destroy(blob);
      if (!face->usable()) face.reset();
    }
  }
  faces.emplace(family, face);
  return face;
}

HPDF_Doc doc_of(void* p) { return static_cast<HPDF_Doc>(p); }

std::string hex4(unsigned v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kHex[v & 0xF];
  return s;
}

// The character's UTF-16 code units in hex.
std::string utf16_hex(char32_t c) {
  if (c < 0x10000) return hex4(c);
  c -= 0x10000;
  return hex4(0xD800 + (c >> 10)) + hex4(0xDC00 + (c & 0x3FF));
}

// Maps glyph numbers back to the text they stand for (copying and search).
std::string to_unicode_cmap(const std::map<unsigned, std::pair<int, char32_t>>& used) {
  std::vector<std::string> pairs;
  for (const auto& [glyph, use] : used)
    if (use.second != 0) pairs.push_back("<" + hex4(glyph) + "> <" + utf16_hex(use.second) + ">\n");
  std::string s =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (std::size_t at = 0; at < pairs.size(); at += 100) {
    const std::size_t n = std::min<std::size_t>(100, pairs.size() - at);
    s += std::to_string(n) + " beginbfchar\n";
    for (std::size_t i = at; i < at + n; ++i) s += pairs[i];
    s += "endbfchar\n";
  }
  return s + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Six capitals from the glyphs used: the mark of a subset in its name.
std::string subset_tag(const std::map<unsigned, std::pair<int, char32_t>>& used) {
  std::uint64_t h = 1469598103934665603ull;
  for (const auto& [glyph, use] : used) h = (h ^ glyph) * 1099511628211ull;
  std::string tag(6, 'A');
  for (char& c : tag) c = static_cast<char>('A' + (h % 26)), h /= 26;
  return tag;
}

}  // namespace

std::optional<char32_t> big5_code_point(std::string_view big5_char) {
  const std::string utf8 = platform::big5_to_utf8(big5_char);
  const auto* b = reinterpret_cast<const unsigned char*>(utf8.data());
  if (utf8.size() == 1 && b[0] < 0x80) return b[0];
  if (utf8.size() == 2 && (b[0] & 0xE0) == 0xC0) return static_cast<char32_t>(((b[0] & 0x1F) << 6) | (b[1] & 0x3F));
  if (utf8.size() == 3 && (b[0] & 0xF0) == 0xE0)
    return static_cast<char32_t>(((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
  if (utf8.size() == 4 && (b[0] & 0xF8) == 0xF0)
    return static_cast<char32_t>(((b[0] & 0x07) << 18) | ((b[1] & 0x3F) << 12) | ((b[2] & 0x3F) << 6) |
                                 (b[3] & 0x3F));
  return std::nullopt;
}

std::unique_ptr<EmbeddedFont> EmbeddedFont::open(const std::string& family) {
  std::shared_ptr<InstalledFace> face = installed_face(family);
  if (!face) return nullptr;
  return std::unique_ptr<EmbeddedFont>(new EmbeddedFont(std::move(face), family));
}

EmbeddedFont::EmbeddedFont(std::shared_ptr<InstalledFace> face, std::string family)
    : face_(std::move(face)), family_(std::move(family)) {}
EmbeddedFont::~EmbeddedFont() = default;

unsigned EmbeddedFont::glyph(char32_t c) const { return face_->glyph(c); }
double EmbeddedFont::advance(unsigned glyph) const { return face_->advance(glyph); }
double EmbeddedFont::ascent() const { return face_->ascent(); }
double EmbeddedFont::descent() const { return face_->descent(); }

void EmbeddedFont::use(unsigned glyph, int width, char32_t c) { used_.try_emplace(glyph, width, c); }

void* EmbeddedFont::dictionary(void* doc) {
  if (dict_) return dict_;
  HPDF_Doc pdf = doc_of(doc);
  HPDF_Dict dict = HPDF_Dict_New(pdf->mmgr);
  if (!dict || HPDF_Xref_Add(pdf->xref, dict) != HPDF_OK) return nullptr;
  if (HPDF_Dict_AddName(dict, "Type", "Font") != HPDF_OK || HPDF_Dict_AddName(dict, "Subtype", "Type0") != HPDF_OK ||
      HPDF_Dict_AddName(dict, "Encoding", "Identity-H") != HPDF_OK)
    return nullptr;
  dict_ = dict;
  return dict_;
}

bool EmbeddedFont::finish(void* doc, StreamCompressor& streams, std::string& why) {
  if (!dict_) return true;  // never drawn with
  HPDF_Doc pdf = doc_of(doc);
  HPDF_MMgr mmgr = pdf->mmgr;
  bool ok = true;
  const auto check = [&ok](HPDF_STATUS s) { ok = ok && s == HPDF_OK; };
  const auto made = [&ok](auto* object) {
    ok = ok && object != nullptr;
    return object;
  };
  std::vector<unsigned> glyphs;
  for (const auto& entry : used_) glyphs.push_back(entry.first);
  // The text draws each glyph by its number in the face (its CID); the
  // face file holds the used glyphs alone, numbered anew, and the map
  // from the one number to the other goes with it.
  const std::shared_ptr<const InstalledFace::Subset> subset = face_->subset(glyphs, streams);
  const std::string& file = subset->file;
  if (file.empty()) {
    why = "the face " + face_->postscript_name() + " could not be subset";
    return false;
  }
  const std::string name = subset_tag(used_) + "+" + face_->postscript_name();
  const auto thousandths = [](double em) { return static_cast<HPDF_INT32>(em * 1000.0 + (em < 0 ? -0.5 : 0.5)); };
  HPDF_Dict dict = static_cast<HPDF_Dict>(dict_);

  // A stream of bytes compressed already (the PDF's other streams are
  // compressed when it is saved).
  const auto write_stream = [&](HPDF_Dict stream, const std::string& plain, const std::string& compressed) {
    const bool as_is = !compressed.empty();
    const std::string& bytes = as_is ? compressed : plain;
    stream->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
    check(HPDF_Stream_Write(stream->stream, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                            static_cast<HPDF_UINT>(bytes.size())));
    if (as_is) StreamCompressor::mark_compressed(stream);
  };
  const bool truetype = face_->outlines() == Outlines::truetype;
  HPDF_Dict font_file = made(HPDF_DictStream_New(mmgr, pdf->xref));
  if (font_file) {
    if (truetype) check(HPDF_Dict_AddNumber(font_file, "Length1", static_cast<HPDF_INT32>(file.size())));
    else check(HPDF_Dict_AddName(font_file, "Subtype", "CIDFontType0C"));
    write_stream(font_file, file, subset->compressed_file);
  }
  HPDF_Dict descriptor = made(HPDF_Dict_New(mmgr));
  if (descriptor) check(HPDF_Xref_Add(pdf->xref, descriptor));
  HPDF_Array box = made(HPDF_Array_New(mmgr));
  if (ok) {
    check(HPDF_Dict_AddName(descriptor, "Type", "FontDescriptor"));
    check(HPDF_Dict_AddName(descriptor, "FontName", name.c_str()));
    check(HPDF_Dict_AddNumber(descriptor, "Flags", 4));  // symbolic: glyphs by number
    for (const HPDF_INT32 v : {0, -thousandths(face_->descent()), 1000, thousandths(face_->ascent())})
      check(HPDF_Array_AddNumber(box, v));
    check(HPDF_Dict_Add(descriptor, "FontBBox", box));
    check(HPDF_Dict_AddNumber(descriptor, "ItalicAngle", 0));
    check(HPDF_Dict_AddNumber(descriptor, "Ascent", thousandths(face_->ascent())));
    check(HPDF_Dict_AddNumber(descriptor, "Descent", -thousandths(face_->descent())));
    check(HPDF_Dict_AddNumber(descriptor, "CapHeight", thousandths(face_->ascent())));
    check(HPDF_Dict_AddNumber(descriptor, "StemV", 80));
    check(HPDF_Dict_Add(descriptor, truetype ? "FontFile2" : "FontFile3", font_file));
  }

  HPDF_Dict cid = made(HPDF_Dict_New(mmgr));
  if (cid) check(HPDF_Xref_Add(pdf->xref, cid));
  HPDF_Dict info = made(HPDF_Dict_New(mmgr));
  HPDF_Array widths = made(HPDF_Array_New(mmgr));
  if (ok) {
    check(HPDF_Dict_AddName(cid, "Type", "Font"));
    check(HPDF_Dict_AddName(cid, "Subtype", truetype ? "CIDFontType2" : "CIDFontType0"));
    check(HPDF_Dict_AddName(cid, "BaseFont", name.c_str()));
    check(HPDF_Dict_Add(info, "Registry", made(HPDF_String_New(mmgr, "Adobe", nullptr))));
    check(HPDF_Dict_Add(info, "Ordering", made(HPDF_String_New(mmgr, "Identity", nullptr))));
    check(HPDF_Dict_AddNumber(info, "Supplement", 0));
    check(HPDF_Dict_Add(cid, "CIDSystemInfo", info));
    check(HPDF_Dict_Add(cid, "FontDescriptor", descriptor));
    check(HPDF_Dict_AddNumber(cid, "DW", 1000));
    // Each glyph as wide as the layout sets it: "first [w w ...]" for each
    // run of consecutive glyph numbers.
    for (auto it = used_.begin(); ok && it != used_.end();) {
      check(HPDF_Array_AddNumber(widths, static_cast<HPDF_INT32>(it->first)));
      HPDF_Array run = made(HPDF_Array_New(mmgr));
      unsigned next = it->first;
      for (; ok && it != used_.end() && it->first == next; ++it, ++next)
        check(HPDF_Array_AddNumber(run, it->second.first));
      if (ok) check(HPDF_Array_Add(widths, run));
    }
    check(HPDF_Dict_Add(cid, "W", widths));
    // The face's glyph number (the CID) to the face file's; a CFF subset
    // finds each glyph by its CID itself.
    HPDF_Dict cid_to_gid = truetype ? made(HPDF_DictStream_New(mmgr, pdf->xref)) : nullptr;
    if (cid_to_gid) {
      write_stream(cid_to_gid, subset->compressed_map.empty() ? glyph_map(glyphs, subset->numbers) : std::string(),
                   subset->compressed_map);
      check(HPDF_Dict_Add(cid, "CIDToGIDMap", cid_to_gid));
    }
  }

  HPDF_Dict to_unicode = made(HPDF_DictStream_New(mmgr, pdf->xref));
  if (ok) {
    to_unicode->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
    const std::string cmap = to_unicode_cmap(used_);
    check(HPDF_Stream_Write(to_unicode->stream, reinterpret_cast<const HPDF_BYTE*>(cmap.data()),
                            static_cast<HPDF_UINT>(cmap.size())));
    HPDF_Array descendants = made(HPDF_Array_New(mmgr));
    if (ok) check(HPDF_Array_Add(descendants, cid));
    check(HPDF_Dict_AddName(dict, "BaseFont", name.c_str()));
    check(HPDF_Dict_Add(dict, "DescendantFonts", descendants));
    check(HPDF_Dict_Add(dict, "ToUnicode", to_unicode));
  }
  if (!ok) why = "the face " + face_->postscript_name() + " could not be written into the PDF";
  return ok;
}

}  // namespace prentis
