#include "document_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <mutex>
#include <set>
#include <vector>

#include "common/regional_faces.h"
#include "platform/codec.h"
#include "print_document.h"
#include "taiwan_faces.h"

namespace prentis {

namespace {

FontTable g_font_table;
FontconfigFaces g_fontconfig;
FaceProvider* g_provider = nullptr;

constexpr std::string_view kMingFamily = "AR PL UMing TW";
// How many faces' families a provider keeps.
constexpr std::size_t kKeptFaces = 64;

std::string to_utf8(std::string_view big5) {
  return platform::convert(big5, platform::Codepage::Big5, platform::Codepage::Utf8,
                           platform::Unconvertible::Keep)
      .text;
}

bool has_lang(FcPattern* font, const char* lang) {
  FcLangSet* langs = nullptr;
  return FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch &&
         FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) == FcLangEqual;
}

// The face fontconfig reports for Traditional Chinese, in the order the
// editor's font list uses: its best match's family with the Taiwan variant
// first; none when no face covers Traditional Chinese. Only where no Taiwan
// face is installed.
std::string best_traditional_face(FcConfig* config) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>("zh-tw"));
  FcConfigSubstitute(config, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult res;
  std::vector<regional_faces::Face> faces;
  if (FcFontSet* set = FcFontSort(config, p, FcFalse, nullptr, &res)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
      const std::string name = reinterpret_cast<const char*>(family);
      const bool covers = has_lang(set->fonts[i], "zh-tw");
      const auto same = std::find_if(faces.begin(), faces.end(), [&](const auto& f) { return f.name == name; });
      if (same == faces.end()) faces.push_back({name, covers});
      else same->covers_chinese |= covers;
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(p);
  regional_faces::order_regional_variants(faces);
  for (const auto& f : faces)
    if (f.covers_chinese) return f.name;
  return {};
}

// A face that may draw what another lacks: its family and what it covers.
struct FallbackFace {
  std::string family;
  FcCharSet* charset = nullptr;  // owned
};

// The program's own fontconfig configuration, released at exit.
struct Fontconfig {
  FcConfig* config = FcInitLoadConfigAndFonts();
  std::set<std::string> families;  // every name of every installed family
  std::set<std::string> taiwan_drawn;  // the families that draw the Taiwan forms
  TaiwanFaces taiwan;
  // The faces that draw what a face lacks, in the order they are tried,
  // made when first needed; the answer for each character, kept.
  std::once_flag fallbacks_sorted;
  std::vector<FallbackFace> fallbacks;
  std::mutex fallback_mutex;
  std::map<char32_t, std::string> fallback_for;
  // Fontconfig's match, sorting every face, is left until it is needed.
  std::once_flag traditional_sorted;
  std::string traditional_face{kMingFamily};

  Fontconfig() {
    if (!config) return;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_LANG, nullptr);
    std::vector<InstalledFamily> faces;
    if (FcFontSet* set = FcFontList(config, pattern, objects)) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
          families.insert(reinterpret_cast<const char*>(family));
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
        faces.push_back({reinterpret_cast<const char*>(family), has_lang(set->fonts[i], "zh-tw"),
                         has_lang(set->fonts[i], "zh-cn")});
        if (prentis::draws_taiwan_forms(faces.back())) taiwan_drawn.insert(faces.back().family);
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    taiwan = choose_taiwan_faces(faces);
  }
  ~Fontconfig() {
    for (FallbackFace& f : fallbacks) FcCharSetDestroy(f.charset);
    if (config) FcConfigDestroy(config);
  }
  Fontconfig(const Fontconfig&) = delete;
  Fontconfig& operator=(const Fontconfig&) = delete;
};

Fontconfig& fontconfig() {
  static Fontconfig fc;
  return fc;
}

const std::set<std::string>& installed_families() { return fontconfig().families; }

// Outlines a PDF can hold (fontconfig's names): TrueType, and the CFF of
// OpenType faces (Noto CJK's collections among them).
bool embeddable_format(std::string_view format) { return format == "TrueType" || format == "CFF"; }

// The faces that draw what another lacks, best first: the Taiwan faces,
// then fontconfig's order for Traditional Chinese; only faces whose
// outlines a PDF can hold, one a family.
std::vector<FallbackFace> sort_fallbacks(Fontconfig& fc) {
  std::vector<FallbackFace> out;
  std::set<std::string> seen;
  const auto add = [&](const std::string& family, const FcCharSet* charset) {
    if (family.empty() || !charset || !seen.insert(family).second) return;
    out.push_back({family, FcCharSetCopy(const_cast<FcCharSet*>(charset))});
  };
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>("zh-tw"));
  FcConfigSubstitute(fc.config, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult res;
  FcFontSet* set = FcFontSort(fc.config, p, FcFalse, nullptr, &res);
  std::vector<std::pair<std::string, FcCharSet*>> sorted;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    FcChar8* format = nullptr;
    FcCharSet* charset = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
        FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch)
      continue;
    // TrueType or CFF outlines only: the PDF embeds the glyphs it draws.
    if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        !embeddable_format(reinterpret_cast<const char*>(format)))
      continue;
    sorted.emplace_back(reinterpret_cast<const char*>(family), charset);
  }
  for (const std::string& first : {fc.taiwan.ming, fc.taiwan.kai})
    for (const auto& [family, charset] : sorted)
      if (family == first) add(family, charset);
  for (const auto& [family, charset] : sorted) add(family, charset);
  if (set) FcFontSetDestroy(set);
  FcPatternDestroy(p);
  return out;
}

// The installed face for the Kai names: the Taiwan Kai face, else the Ming one.
std::string kai_face() {
  const std::string& kai = fontconfig().taiwan.kai;
  return kai.empty() ? traditional_face() : kai;
}

}  // namespace

std::optional<LogFont> FontconfigFaces::find_face(std::string_view face) {
  // "@" asks for the vertical form of the face that follows.
  const std::string_view family = !face.empty() && face.front() == '@' ? face.substr(1) : face;
  if (family.empty()) return std::nullopt;
  const std::string name = to_utf8(family);
  // The Windows faces documents name are there whenever a Traditional-
  // Chinese face stands in for them.
  if (!installed_families().count(name) && !(names_windows_face(name) && !traditional_face().empty()))
    return std::nullopt;
  LogFont f;
  f.face = std::string(face);
  return f;
}

std::string FontconfigFaces::resolve_family(std::string_view face) {
  if (!face.empty() && face.front() == '@') face.remove_prefix(1);  // vertical form
  const std::lock_guard lock(mutex_);
  // A document asks for one face many times in a row.
  if (last_ != resolved_.end() && last_->first == face) return last_->second;
  if (const auto known = resolved_.find(face); known != resolved_.end()) {
    last_ = known;
    return known->second;
  }
  const std::string name = to_utf8(face);
  std::string family;
  if (installed_families().count(name)) family = name;
  else if (names_kai_face(name)) family = kai_face();
  else family = traditional_face();  // the Ming names, and anything else not installed, "NULL" among them
  // A document may name any number of faces; the kept answers stay few.
  if (resolved_.size() < kKeptFaces) last_ = resolved_.emplace(face, family).first;
  return family;
}

std::string traditional_face() {
  Fontconfig& fc = fontconfig();
  if (!fc.taiwan.ming.empty()) return fc.taiwan.ming;
  std::call_once(fc.traditional_sorted, [&fc] {
    if (fc.config) fc.traditional_face = best_traditional_face(fc.config);
  });
  return fc.traditional_face;
}

std::string FontconfigFaces::fallback_family(char32_t c) { return installed_fallback_family(c); }

std::string installed_fallback_family(char32_t c) {
  Fontconfig& fc = fontconfig();
  if (!fc.config) return {};
  std::call_once(fc.fallbacks_sorted, [&fc] { fc.fallbacks = sort_fallbacks(fc); });
  const std::lock_guard lock(fc.fallback_mutex);
  if (const auto known = fc.fallback_for.find(c); known != fc.fallback_for.end()) return known->second;
  std::string found;
  for (const FallbackFace& f : fc.fallbacks)
    if (FcCharSetHasChar(f.charset, c)) {
      found = f.family;
      break;
    }
  fc.fallback_for.emplace(c, found);
  return found;
}

bool taiwan_face_installed() { return !fontconfig().taiwan.ming.empty(); }

bool draws_taiwan_forms(const std::string& family) { return fontconfig().taiwan_drawn.count(family) > 0; }

std::optional<FaceFile> face_file(const std::string& family) {
  FcConfig* config = fontconfig().config;
  if (!config || !installed_families().count(family)) return std::nullopt;
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(config, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult res;
  std::optional<FaceFile> out;
  if (FcPattern* match = FcFontMatch(config, p, &res)) {
    // Only the family itself (by any of its names), never what fontconfig
    // would put in its place.
    bool same = false;
    FcChar8* found = nullptr;
    for (int n = 0; !same && FcPatternGetString(match, FC_FAMILY, n, &found) == FcResultMatch; ++n)
      same = family == reinterpret_cast<const char*>(found);
    FcChar8* file = nullptr;
    int index = 0;
    if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      out = FaceFile{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(p);
  return out;
}

FaceProvider& face_provider() { return g_provider ? *g_provider : g_fontconfig; }
void set_face_provider(FaceProvider* provider) { g_provider = provider; }

FontTable& font_table() { return g_font_table; }

DocumentFonts::DocumentFonts() {
  const std::string letter(1, static_cast<char>(startup_font_letter()));
  for (DocumentFont* f : {&chinese_h, &chinese_v, &symbol, &english}) f->request.name = letter;
}

void DocumentFonts::mark_stale() {
  for (DocumentFont* f : {&chinese_h, &chinese_v, &symbol, &english}) f->stale = true;
}

std::optional<LogFont> find_printer_face(std::string_view face) {
  return face_provider().find_face(face);
}

bool request_document_font(DocumentFont& font, const FontRequest& req) {
  if (req == font.request && !font.stale) return true;
  LogFont tmpl;
  if (req.is_letter) {
    if (req.name.empty() || req.name[0] == '\0') return false;
    const LogFont* rec = font_table().for_letter(req.name[0]);
    if (!rec) return false;
    tmpl = *rec;
  } else if (req.english_entry) {
    tmpl = font_table().english();
  } else if (auto found = find_printer_face(req.name)) {
    tmpl = *found;
  } else {
    tmpl = *font_table().for_letter('A');
    // The vertical form was asked for: the face of letter A turned.
    if (req.name.starts_with('@') && !tmpl.face.starts_with('@')) tmpl.face.insert(0, 1, '@');
  }
  font.request = req;
  font.stale = false;
  CreatedFont created;
  created.log = tmpl;
  created.log.lfWidth = req.width;
  created.log.lfHeight = req.height;
  created.log.lfWeight = req.weight == 2 ? 700 : 400;
  created.log.lfQuality = 1;
  created.log.lfOutPrecision = 4;
  created.family = face_provider().resolve_family(tmpl.face);
  font.font = std::move(created);
  ++font.creations;
  return true;
}

void select_document_fonts(CPrentisDoc& doc, const CodeState& s, int) {
  doc.state_region->state = s;
  const EmulatedResolution e = doc.compute_emulated(s);
  const int hs = s.size_x > 0 ? s.size_x : s.char_size;
  const int vs = s.size_y > 0 ? s.size_y : s.char_size;
  const int h = mul_div(s.v_magnify * vs, doc.dpi_y, e.y);
  const int w = mul_div((s.h_magnify * hs) / 2, doc.dpi_x, e.x);
  const int sym_h = mul_div(s.v_magnify * hs + s.line_gap + 1, doc.dpi_y, e.y);
  const int sym_w = mul_div((s.h_magnify * vs) / 2 + s.char_gap + 1, doc.dpi_x, e.x);
  if (s.font_letter <= 128) {
    const char letter = static_cast<char>(s.font_letter);
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    request_document_font(doc.fonts.chinese_h, {w, -h, s.weight, 0, std::string(1, letter), true, 0, 0});
    request_document_font(doc.fonts.chinese_v, {w, -h, s.weight, 0, std::string(1, lower), true, 0, 0});
    request_document_font(doc.fonts.english, {w, -h, s.weight, 0, "EG", false, 0, 1});
    request_document_font(doc.fonts.symbol, {sym_w, -sym_h, s.weight, 0, std::string(1, letter), true, 1, 0});
    return;
  }
  const FontRequest req{w, -h, s.weight, 0, s.face_name, false, 0, 0};
  if (s.font_letter == kChineseFaceLetter && request_document_font(doc.fonts.chinese_h, req)) {
    FontRequest vertical = req;
    vertical.name = "@" + req.name;
    request_document_font(doc.fonts.chinese_v, vertical);
  }
  request_document_font(doc.fonts.english, req);
}

}  // namespace prentis
