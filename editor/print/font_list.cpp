/*
 * Finds the installed font families, sorts them into Chinese and other faces, and keeps the map
 * from font letters to faces in an INI file. Names come from fontconfig or from a source set in
 * its place, are held in Big5, and pass through enumerate_fonts, on which the letter guesses, the
 * lists and the font report are built. create_print_font_map writes a first map from the guesses;
 * after that the map is read and written key by key. Both writers put the face last, after the
 * prefix kLogFont, and the reader depends on that.
 */
#include "editor/print/font_list.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "common/regional_faces.h"
#include "editor/command/arguments.h"
#include "editor/command/interpreter.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/core/host.h"
#include "editor/links/document_commands.h"
#include "editor/links/document_links.h"
#include "editor/xml/big5_text.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/profile.h"

// While this is null, the fontdlg command just redraws the window.
void (*font_map_dialog)() = nullptr;

namespace {

constexpr const char* kIniName = "prentis.ini";
// Ends in a comma so that a face can be joined straight on; read_print_font_map takes what follows
// the last comma.
constexpr const char* kLogFont = "-33,0,0,0,400,0,0,0,136,3,2,1,49,";

// When set, it is asked in place of fontconfig.
std::function<std::vector<std::string>()> font_source;

// A face named in Chinese is a Chinese face whatever else is known of it.
bool has_chinese_name(const std::string& face) { return !face.empty() && static_cast<unsigned char>(face[0]) >= 0x80; }

// Whether fontconfig says the font covers Traditional Chinese: the zh-tw
// orthography, else the characters of Big5's common set that "zh-tw" is
// built from (a face without language data still has a charset).
bool covers_traditional_chinese(FcPattern* font) {
  // The sets fetched here belong to the pattern or to fontconfig and must not be destroyed.
  // FcLangEqual is strict: a font that lists another Chinese territory but not zh-tw has to pass
  // the character test below.
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch &&
      FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-tw")) == FcLangEqual)
    return true;
  FcCharSet* chars = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
  const FcCharSet* big5 = FcLangGetCharSet(reinterpret_cast<const FcChar8*>("zh-tw"));
  return big5 && FcCharSetIsSubset(big5, chars);
}

// A UTF-8 name in Big5, when it has a Big5 form that converts back whole.
std::optional<std::string> big5_name(const char* utf8) {
  // Converting back shows whether a character was lost; a name that changed would no longer name
  // the font.
  const std::string b = platform::utf8_to_big5(utf8);
  if (platform::big5_to_utf8(b) != utf8) return std::nullopt;
  return b;
}

// One name a family: the Traditional-Chinese one where the font has it,
// else the first (usually English) name; with whether a font of the family
// covers Traditional Chinese.
using FoundFace = regional_faces::Face;

// Fonts of one family, such as its regular and bold, fall on the same map key, and one that covers
// Chinese is enough to mark the family. The map also sorts the names by their bytes.
std::vector<FoundFace> fontconfig_faces() {
  std::map<std::string, bool> names;
  // A configuration of our own for the one listing, let go afterwards.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  // An empty pattern matches every font; the object set names the properties to fetch for it.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_LANG, FC_CHARSET, nullptr);
  if (FcFontSet* set = FcFontList(config, pattern, objects)) {
    for (int i = 0; i < set->nfont; ++i) {
      std::optional<std::string> chosen, first;
      FcChar8* family = nullptr;
      for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
        const char* name = reinterpret_cast<const char*>(family);
        FcChar8* lang = nullptr;
        // Family names and their languages are parallel lists, so the same n reads both.
        const bool has_lang = FcPatternGetString(set->fonts[i], FC_FAMILYLANG, n, &lang) == FcResultMatch;
        const std::string l = has_lang ? reinterpret_cast<const char*>(lang) : "";
        const auto b = big5_name(name);
        // A name without a Big5 form is passed over, and the family is dropped if none of its
        // names has one.
        if (!b) continue;
        if (!first) first = b;
        if (!chosen && (l == "zh-tw" || l == "zh-hk" || l == "zh-mo")) chosen = b;
      }
      if (!chosen) chosen = first;
      if (chosen && !chosen->empty() && (*chosen)[0] != '@')
        names[*chosen] |= covers_traditional_chinese(set->fonts[i]);
    }
    FcFontSetDestroy(set);
  }
  // The names were copied into the map, so the fontconfig objects can go before the result is
  // built.
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  std::vector<FoundFace> out;
  for (auto& [name, chinese] : names) out.push_back({name, chinese});
  return out;
}

// Whether the Big5 text holds the character (matched at character starts).
bool holds_character(const std::string& text, const std::string& ch) {
  // Steps over two bytes at a lead byte. A plain find could match the second byte of one character
  // together with the first of the next.
  for (std::size_t i = 0; i + ch.size() <= text.size();) {
    if (text.compare(i, ch.size(), ch) == 0) return true;
    i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
  }
  return false;
}

std::string ini_path() { return platform::profile_path(kIniName); }

}  // namespace

bool FontFaces::is_chinese(const std::string& face) const {
  return has_chinese_name(face) || std::find(covering.begin(), covering.end(), face) != covering.end();
}

std::vector<std::string> FontFaces::chinese() const {
  std::vector<std::string> out;
  for (const auto& f : faces)
    if (is_chinese(f)) out.push_back(f);
  return out;
}

std::vector<std::string> FontFaces::others() const {
  std::vector<std::string> out;
  for (const auto& f : faces)
    if (!is_chinese(f)) out.push_back(f);
  return out;
}

FontFaces enumerate_fonts() {
  std::vector<FoundFace> found;
  if (font_source) {
    // A source gives names alone, so its faces count as Chinese only by a name that starts with a
    // Big5 byte.
    for (std::string& f : font_source()) found.push_back({std::move(f), false});
  } else {
    found = fontconfig_faces();
  }
  // The order left by this call is the one in which guess_letter_face searches.
  regional_faces::order_regional_variants(found);
  FontFaces out;
  for (FoundFace& f : found) {
    if (f.name.empty() || f.name[0] == '@') continue;
    if (f.name.size() > 31) continue;  // longer than the face field of the map
    // Must come before the is_chinese test below, which looks the name up in covering.
    if (f.covers_chinese) out.covering.push_back(f.name);
    if (out.is_chinese(f.name)) ++out.chinese_count;
    out.faces.push_back(std::move(f.name));
  }
  return out;
}

// An empty function brings fontconfig back.
void set_font_source(std::function<std::vector<std::string>()> source) { font_source = std::move(source); }

// Row 0 is the letter A, so K, row 10, hints at 楷. Letters without a hint and rows outside 0 to 25
// give an empty string.
std::string font_letter_hint(int row) {
  static const char* const kHints[26] = {nullptr, "黑", nullptr, nullptr, "藝", "仿", "女", "海", nullptr,
                                         nullptr, "楷", "隸", "明", "新", nullptr, "Ｐ", nullptr, "圓",
                                         "行", "亭", nullptr, nullptr, "魏", nullptr, nullptr, nullptr};
  if (row < 0 || row >= 26 || !kHints[row]) return {};
  return b5(kHints[row]);
}

std::string font_letter_key(int row) { return row < 26 ? std::string(1, static_cast<char>('A' + row)) : "EG"; }

namespace {

// The style words of the rows in the English names most Chinese faces
// carry ("AR PL UMing TW", "AR PL UKai TW", "WenQuanYi Zen Hei").
const char* letter_style_word(int row) {
  switch (row) {
    case 1: return "Hei";    // 黑
    case 10: return "Kai";   // 楷
    case 12: return "Ming";  // 明
    case 17: return "Yuan";  // 圓
    default: return nullptr;
  }
}

}  // namespace

// Takes the first match in list order. The Chinese character is tried on all faces before the
// English style word: for M a name holding 明 wins over "AR PL UMing TW" wherever it stands. A
// letter without a hint gets no guess.
std::string guess_letter_face(const FontFaces& fonts, int row) {
  const std::string hint = font_letter_hint(row);
  if (hint.empty()) return {};
  for (const std::string& f : fonts.faces)
    if (fonts.is_chinese(f) && holds_character(f, hint)) return f;
  if (const char* word = letter_style_word(row))
    for (const std::string& f : fonts.faces)
      if (fonts.is_chinese(f) && f.find(word) != std::string::npos) return f;
  return {};
}

void create_print_font_map() {
  std::error_code ec;
  // An existing map is left alone, with whatever the user has changed in it.
  if (std::filesystem::exists(ini_path(), ec)) return;
  const FontFaces fonts = enumerate_fonts();
  std::string text = "[Settings]\r\nPreviewPages=2\r\n\r\n[FONT]\r\n";
  std::string faces[26];
  for (int row = 0; row < 26; ++row) {
    faces[row] = guess_letter_face(fonts, row);
    if (faces[row].empty()) faces[row] = "NULL";
    text += font_letter_key(row) + "=" + kLogFont + faces[row] + "\r\n";
  }
  text += std::string("EG=") + kLogFont + b5("細明體") + "\r\n";
  // Doubled small letters repeat the map with "@" before the face, as in mm for M; a letter
  // without a face gets @NULL.
  for (int row = 0; row < 26; ++row) {
    const char lower = static_cast<char>('a' + row);
    text += std::string(2, lower) + "=" + kLogFont + "@" + faces[row] + "\r\n";
  }
  platform::write_file_atomically(ini_path(), text);
}

void ensure_print_codes() {
  const std::string value = platform::get_profile_string("Settings", "GenPntCode", "0", kIniName);
  if (!value.empty() && value[0] == '1') return;
  run_macro_quietly("[update_pntcode MENU][update_pntcode POPUP]");
  // Written after the macro has run, so a run that is broken off is done again the next time.
  platform::write_profile_string("Settings", "GenPntCode", "1", kIniName);
}

FontLetterTable read_print_font_map() {
  FontLetterTable t;
  for (int row = 0; row < FONT_LETTER_ROWS; ++row) {
    const std::string value = platform::get_profile_string("FONT", font_letter_key(row), "", kIniName);
    // The prefix holds commas of its own, so the face starts after the last one; a value without a
    // comma is taken whole.
    const std::size_t comma = value.rfind(',');
    const std::string face = comma == std::string::npos ? value : value.substr(comma + 1);
    // A face that starts with NULL leaves the row empty, the reverse of what write_print_font_map
    // does.
    if (face.compare(0, 4, "NULL") != 0) t.faces[row] = face;
  }
  return t;
}

bool write_print_font_map(const FontLetterTable& table) {
  bool ok = true;
  for (int row = 0; row < FONT_LETTER_ROWS; ++row) {
    const std::string face = table.faces[row].empty() ? "NULL" : table.faces[row];
    // The write stands before "&& ok", so the remaining rows are still written after one has
    // failed.
    ok = platform::write_profile_string("FONT", font_letter_key(row), kLogFont + face, kIniName) && ok;
    if (row < 26) {
      const std::string key(2, static_cast<char>('a' + row));
      ok = platform::write_profile_string("FONT", key, std::string(kLogFont) + "@" + face, kIniName) && ok;
    }
  }
  return ok;
}

// Kind 1 gives the Chinese faces, kind 2 the others, and another value both, Chinese first.
std::vector<std::string> font_list_entries(int kind) {
  const FontFaces fonts = enumerate_fonts();
  std::vector<std::string> out;
  if (kind != 2) out = fonts.chinese();
  if (kind != 1)
    for (std::string& f : fonts.others()) out.push_back(std::move(f));
  return out;
}

int cmd_fontdlg(const char*, int) {
  editor_host().redraw_window();
  if (font_map_dialog) font_map_dialog();
  return 0;
}

int cmd_genfontlist(const char*, int) {
  const char* name = argument_text(1);
  const FontFaces fonts = enumerate_fonts();
  Document* doc = open_fresh_document(name ? name : ".work");
  // Without fonts the command still succeeds and leaves the fresh document open without a report.
  if (!doc || fonts.faces.empty()) return 0;
  const std::vector<std::string> others = fonts.others();
  const std::vector<std::string> chinese = fonts.chinese();
  std::vector<std::string> lines;
  lines.push_back(b5("*** 非中文字體 (") + std::to_string(others.size()) + ") ***");
  lines.emplace_back();
  lines.insert(lines.end(), others.begin(), others.end());
  lines.emplace_back();
  lines.push_back(b5("*** 中文字體 (") + std::to_string(chinese.size()) + ") ***");
  lines.emplace_back();
  lines.insert(lines.end(), chinese.begin(), chinese.end());
  seek_line(*doc, 0);
  // The first line replaces the one the cursor is put on, and the rest are appended, so the report
  // does not start with an empty line.
  replace_line(*doc, lines[0].data(), static_cast<int>(lines[0].size()));
  for (std::size_t i = 1; i < lines.size(); ++i) append_line(*doc, lines[i].data(), static_cast<int>(lines[i].size()));
  seek_line(*doc, 0);
  doc->cursor_column = 0;
  if (doc == current_document) load_current_line(*doc);
  editor_host().redraw_window();
  return 0;
}
