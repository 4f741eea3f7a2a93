/*
 * Moves the print setup between a PrintSetupForm and the two places it is kept: the current
 * setting in printer.xml and the header codes on a document's first line. load_print_setup resets
 * the form and fills it from the printer's papers and trays and from the stored values.
 * read_document_page_format overlays that form and relies on its paper list, fanfold flag and
 * frame catalog, so the form has to be loaded first. Going the other way,
 * write_setup_into_document stores the form in the setting before it has the header built.
 */
#include "editor/print/print_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/big5.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/print/page_header.h"
#include "editor/print/print_handoff.h"
#include "editor/print/print_settings.h"
#include "editor/xml/big5_text.h"
#include "editor/xml/xml_edit.h"
#include "editor/xml/xml_engine.h"
#include "editor/xml/xml_path.h"
#include "platform/paths.h"

namespace {

// Chinese literals in this source are UTF-8, while the form and the stored values are Big5, so
// each item goes through b5 here.
std::vector<std::string> from_utf8(std::initializer_list<const char*> items) {
  std::vector<std::string> out;
  for (const char* i : items) out.push_back(b5(i));
  return out;
}

// A plain byte limit could fall between the two bytes of a Big5 character, so the length comes
// from big5::safe_cut instead of n itself.
std::string cut(const std::string& s, std::size_t n) { return s.substr(0, big5::safe_cut(s, n)); }

bool contains_ci(const std::string& text, std::string_view word) {
  // The bound adds to i instead of subtracting the word's length, because the unsigned difference
  // would wrap when the text is shorter than the word.
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
    if (platform::equals_ignore_case(std::string_view(text).substr(i, word.size()), word)) return true;
  return false;
}

std::string value_or(std::string_view path, const std::string& dflt) {
  return setting_value(path).value_or(dflt);
}

// The number at text[pos] (digits, a leading minus), and pos after it.
std::optional<int> read_number(const std::string& text, std::size_t& pos) {
  // Works on a copy of pos, so a failed read leaves the caller's position alone. From "5500;8500"
  // at 0 it returns 5500 and leaves pos at 4, on the semicolon.
  std::size_t p = pos;
  bool negative = false;
  if (p < text.size() && text[p] == '-') {
    negative = true;
    ++p;
  }
  long long v = 0;
  // At most nine digits are taken from here, which keeps the value within an int; a tenth digit
  // stays unread at pos.
  const std::size_t start = p;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9' && p - start < 9) v = v * 10 + (text[p++] - '0');
  if (p == start) return std::nullopt;
  pos = p;
  return static_cast<int>(negative ? -v : v);
}

// The old single-"?" paper codes as paper numbers.
std::optional<int> old_paper_number(int code) {
  // The results are the numbers paper_number_of_media gives: old code 2 becomes 9, A4. A code
  // without a case, such as 1, has no number, and the caller then falls back to the printer's
  // current paper.
  switch (code) {
    case 0: case 4: return 1;
    case 2: return 9;
    case 3: return 12;
    case 5: return 39;
    case 6: return 8;
    case 7: return 13;
    default: return std::nullopt;
  }
}

// Looks for the wanted number first and for the printer's current paper second; the first match in
// the list wins. With neither in the list the index is -1. Callers pass -1 as the number to go
// straight to the current paper.
void select_paper_number(PrintSetupForm& f, int number, int current) {
  f.paper = PrintSetupForm::SYSTEM;
  int found = -1;
  for (std::size_t i = 0; i < f.papers.size() && found < 0; ++i)
    if (f.papers[i].number == number) found = static_cast<int>(i);
  if (found < 0)
    for (std::size_t i = 0; i < f.papers.size() && found < 0; ++i)
      if (f.papers[i].number == current) found = static_cast<int>(i);
  f.paper_index = found;
}

// Unlike select_paper_number, this falls back to the first paper when the current one is not
// listed, so -1 means an empty list.
int current_paper_index(const PrintSetupForm& f, int current) {
  for (std::size_t i = 0; i < f.papers.size(); ++i)
    if (f.papers[i].number == current) return static_cast<int>(i);
  return f.papers.empty() ? -1 : 0;
}

// Hundredths of a centimetre as text: "2.54", "5.08", "10", "14.8".
std::string hundredths_cm_text(long long hundredths_cm) {
  // 254 splits into "2" and 54 and gives "2.54"; 1480 gives "14" and "80", shortened to "14.8";
  // 1000 has no remainder and stays "10". The two-digit format keeps the zero in 205, "2.05".
  std::string s = std::to_string(hundredths_cm / 100);
  const long long frac = std::llabs(hundredths_cm % 100);
  if (frac != 0) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02lld", frac);
    std::string f = digits;
    // The remainder is not zero here, so at most one trailing zero can be there to drop.
    if (f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return s;
}

// 0.01 cm is 10 hundredths of a millimetre.
std::string hundredths_mm_to_cm(int hundredths_mm) { return hundredths_cm_text(std::llround(hundredths_mm / 10.0)); }

}  // namespace

std::vector<std::string> font_size_list() {
  return {"T16", "T18", "T20", "T22", "T24", "T26", "T28", "T30", "T32", "T36", "T40", "T48", "T64", "T72"};
}
std::vector<std::string> line_spacing_list() {
  std::vector<std::string> out;
  for (int i = 0; i <= 24; i += 2) out.push_back(std::to_string(i));
  return out;
}
std::vector<std::string> char_spacing_list() {
  // Built on the line spacings, so a change to that list changes this one too.
  std::vector<std::string> out = line_spacing_list();
  for (int i : {28, 32, 36}) out.push_back(std::to_string(i));
  return out;
}
std::vector<std::string> number_size_list() {
  std::vector<std::string> out;
  for (int i = 10; i <= 24; i += 2) out.push_back("T" + std::to_string(i));
  return out;
}
// The order is part of the header parsing: read_document_page_format adds 0 for the top or 3 for
// the bottom to the place of the letter in "RML". Reordering the list would make it pick the wrong
// position.
std::vector<std::string> number_position_list() { return from_utf8({"上右", "上中", "上左", "下右", "下中", "下左"}); }
std::vector<std::string> number_style_list() {
  // The index in this list is the style digit read from a document header, so the order must stay
  // as it is.
  return from_utf8({"123   (半形)", "１２３(全形)", "一二三", "壹貳參", "一百二十三"});
}
std::vector<std::string> scale_list() {
  // Each entry ends in a three-digit resolution that occurs once in the list; the header parser
  // finds the scale by that part, "180DPI" for example.
  return {"175% 102DPI", "150% 120DPI", "125% 144DPI", "100% 180DPI", "80% 225DPI", "75% 240DPI",
          "60% 300DPI",  "50% 360DPI",  "45% 400DPI",  "30% 600DPI",  "25% 720DPI"};
}

// One thousandth of an inch is 0.254 hundredths of a centimetre, so 5500 becomes 1397 and then
// "13.97".
std::string thousandths_to_centimetres(int thousandths) { return hundredths_cm_text(std::llround(thousandths * 2.54 / 10.0)); }

void load_print_setup(PrintSetupForm& f, const std::string& printer_entry) {
  f = PrintSetupForm{};
  // Both start as the default printer's numbers and go by reference into papers() and bins(),
  // which replace them when the chosen printer can tell its own. Otherwise the defaults go on to
  // select the paper and tray below.
  int current = print_dialog.default_printer.paper, bin = print_dialog.default_printer.bin;
  if (!printer_entry.empty()) {
    const std::string name = printer_name_of_entry(printer_entry);
    f.papers = printer_source().papers(name, current);
    f.current_paper = current;
    f.bins = printer_source().bins(name, bin);
    f.fanfold = std::any_of(f.papers.begin(), f.papers.end(),
                            [](const PrinterPaper& p) { return contains_ci(p.name, "fanfold"); });
  }
  // 1-3. The paper.
  const std::string paper_name = value_or(b5("紙張/名稱"), "");
  // The three own sizes count only on a printer with fanfold paper. Elsewhere the same stored name
  // falls through to the system branch.
  if (f.fanfold && paper_name == b5("中一刀")) {
    f.paper = PrintSetupForm::HALF_SHEET;
  } else if (f.fanfold && paper_name == b5("支票")) {
    f.paper = PrintSetupForm::CHEQUE;
  } else if (f.fanfold && paper_name == b5("自訂")) {
    f.paper = PrintSetupForm::CUSTOM;
    f.width = value_or(b5("紙張/寬"), "");
    f.height = value_or(b5("紙張/高"), "");
  } else {
    f.paper = PrintSetupForm::SYSTEM;
    // The printer's current paper is the starting choice, and it stays when the stored number
    // matches none of the listed papers.
    f.paper_index = current_paper_index(f, current);
    if (const auto number = setting_value(b5("紙張/代碼"))) {
      const int n = std::atoi(number->c_str());
      // 256 is shared by the papers without a number of their own, so for it the name decides;
      // other numbers are compared directly.
      for (std::size_t i = 0; i < f.papers.size(); ++i)
        if (n != 256 ? f.papers[i].number == n : f.papers[i].name == paper_name) {
          f.paper_index = static_cast<int>(i);
          break;
        }
    }
  }
  // 4. The tray.
  for (const PrinterBin& b : f.bins)
    if (b.number == bin && f.tray.empty()) f.tray = b.name;
  if (const auto tray = setting_value(b5("紙匣")); tray && !platform::equals_ignore_case(*tray, "DEFAULT")) f.tray = *tray;
  // 5-6. Orientation and format.
  const std::string orientation = value_or(b5("方向"), "VV");
  f.orientation = orientation == "VH" || orientation == "HV" || orientation == "HH" ? orientation : "VV";
  const std::string format = value_or(b5("格式"), "WORD");
  f.format = "WORD";
  for (const char* k : {"WORD", "DOS", "PROGRAM", "USER"})
    if (platform::equals_ignore_case(format, k)) f.format = k;
  // 7-9. Font, frame, margins.
  f.font = value_or(b5("預設字型/字型"), b5("細明體"));
  f.size = value_or(b5("預設字型/字型大小"), "T24");
  f.line_spacing = value_or(b5("預設字型/行距"), "6");
  f.char_spacing = value_or(b5("預設字型/字距"), "12");
  // The catalog stays in the form because read_document_page_format needs it to turn a frame's
  // file name into its display name.
  f.frames = read_frame_catalog();
  f.frame = value_or(b5("頁框"), b5("無"));
  static const char* const kSides[] = {"邊界/上", "邊界/下", "邊界/左", "邊界/右"};
  for (int i = 0; i < 4; ++i) f.margins[i] = value_or(b5(kSides[i]), "0");
  // 10. The simple page number.
  f.page_number = value_or(b5("簡易頁碼/USE"), "") == "ON";
  f.number_position = value_or(b5("簡易頁碼/位置"), b5("上右"));
  f.number_size = value_or(b5("簡易頁碼/大小"), "T16");
  f.number_style = value_or(b5("簡易頁碼/樣式"), b5("123   (半形)"));
  f.number_font = value_or(b5("簡易頁碼/字型"), b5("細明體"));
  f.number_before = value_or(b5("簡易頁碼/前接"), "");
  f.number_after = value_or(b5("簡易頁碼/後接"), "");
  // 11-12. Scale and title.
  f.scale = value_or(b5("比例"), "100% 180DPI");
  const auto title = setting_value(b5("自動標題"));
  // One stored value holds both the switch and the font: "OFF" or an absent value turns the title
  // off, and other text is the name of its font.
  f.auto_title = title && *title != "OFF";
  f.title_font = f.auto_title ? *title : b5("標楷體");
}

bool save_print_setup(const PrintSetupForm& f, const std::string& printer_entry) {
  bool ok = true;
  auto put = [&](const char* path_utf8, const std::string& value) {
    // The write stands before "&& ok" so that it still runs after an earlier failure; the other
    // way round, one refused value would skip all later ones.
    ok = write_setting_value(b5(path_utf8), value) && ok;
  };
  if (!printer_entry.empty()) put("印表機", printer_entry);
  // 2-3. The paper: a system paper by name and number, or one of the own sizes.
  std::string name, width, height;
  // The own sizes keep 256, the same number that load_print_setup matches by name and that a
  // header uses for an own size.
  int number = 256;
  switch (f.paper) {
    case PrintSetupForm::SYSTEM:
      if (f.paper_index >= 0 && f.paper_index < static_cast<int>(f.papers.size())) {
        const PrinterPaper& p = f.papers[static_cast<std::size_t>(f.paper_index)];
        name = cut(p.name, 63);
        number = p.number;
        if (number == 256) {
          // A paper without a number of its own goes by its size.
          width = hundredths_mm_to_cm(p.width_hundredths_mm);
          height = hundredths_mm_to_cm(p.length_hundredths_mm);
        }
      } else {
        // With no paper selected, an empty name and number 0 are stored.
        number = 0;
      }
      break;
    case PrintSetupForm::HALF_SHEET: name = b5("中一刀"); break;
    case PrintSetupForm::CHEQUE: name = b5("支票"); break;
    case PrintSetupForm::CUSTOM:
      name = b5("自訂");
      width = cut(f.width, 11);
      height = cut(f.height, 11);
      break;
  }
  put("紙張/名稱", name);
  put("紙張/代碼", std::to_string(number));
  // A size whose whole-number part is 0 is not written.
  for (const auto& [key, value] : {std::pair{"寬", width}, std::pair{"高", height}}) {
    // Empty text also reads as 0, so for the half sheet, the cheque and numbered papers the stored
    // sizes stay untouched. "21.59" reads as 21 and is written; "0.95" is skipped. Neither case
    // counts as a failure.
    if (std::atoi(value.c_str()) <= 0) continue;
    // Selecting printer.xml again in each pass puts the XML engine back at the root, where the
    // paths below begin.
    const auto storable = storable_xml_attribute(value);
    if (!storable || !use_printer_xml()) {
      ok = false;
      continue;
    }
    // xml_replace takes no path: it acts on the node this xml_locate has found, so nothing that
    // moves the engine may come between the two.
    if (xml_locate(print_setting + "/" + b5("紙張") + "/" + b5(key))) {
      ok = xml_replace(value) == 0 && ok;
    } else if (xml_locate(print_setting + "/" + b5("紙張"))) {
      // put() writes only what already exists. A setting may lack the two size attributes, so here
      // a missing one is added to its paper element.
      XmlInsert attr;
      attr.tag = b5(key);
      attr.content = value;
      attr.place = XmlPlace::Attribute;
      ok = xml_insert(attr) == 0 && ok;
    } else {
      ok = false;
    }
  }
  put("紙匣", cut(f.tray, 31));
  put("方向", f.orientation);
  put("格式", f.format);
  put("預設字型/字型", cut(f.font, 31));
  put("預設字型/字型大小", cut(f.size, 31));
  put("預設字型/行距", cut(f.line_spacing, 31));
  put("預設字型/字距", cut(f.char_spacing, 31));
  put("頁框", cut(f.frame, 31));
  static const char* const kSides[] = {"邊界/上", "邊界/下", "邊界/左", "邊界/右"};
  for (int i = 0; i < 4; ++i) put(kSides[i], cut(f.margins[i], 31));
  put("簡易頁碼/USE", f.page_number ? "ON" : "OFF");
  put("簡易頁碼/位置", cut(f.number_position, 31));
  put("簡易頁碼/大小", cut(f.number_size, 31));
  put("簡易頁碼/樣式", cut(f.number_style, 31));
  put("簡易頁碼/字型", cut(f.number_font, 31));
  put("簡易頁碼/前接", cut(f.number_before, 31));
  put("簡易頁碼/後接", cut(f.number_after, 31));
  put("比例", cut(f.scale, 31));
  put("自動標題", f.auto_title ? cut(f.title_font, 31) : "OFF");
  // The call stands first so that the file is saved even when a value was refused; the result
  // still reports that refusal.
  ok = save_printer_xml() && ok;
  return ok;
}

void apply_format_preset(PrintSetupForm& f, const std::string& format) {
  struct Preset {
    const char* format;
    const char* margins[4];
    const char* size;
    const char* line;
    const char* chars;
  };
  // The margins stand in the form's order: top, bottom, left, right. USER has no row, so choosing
  // it changes the format alone and keeps the values already in the form.
  static const Preset kPresets[] = {
      {"WORD", {"2.54", "2.54", "2.03", "2.03"}, "T30", "16", "0"},
      {"DOS", {"0", "0", "0", "0"}, "T24", "6", "12"},
      {"PROGRAM", {"1.27", "1.27", "1.27", "1.27"}, "T20", "2", "2"},
  };
  f.format = format;
  for (const Preset& p : kPresets) {
    if (format != p.format) continue;
    for (int i = 0; i < 4; ++i) f.margins[i] = p.margins[i];
    f.size = p.size;
    f.line_spacing = p.line;
    f.char_spacing = p.chars;
  }
}

bool read_document_page_format(PrintSetupForm& f) {
  Document* doc = current_document;
  if (!doc) return false;
  commit_current_line();
  const int keep = doc->current_line;
  seek_line(*doc, 0);
  const unsigned char* r = current_record(*doc);
  const std::string line =
      r ? std::string(reinterpret_cast<const char*>(LineRecord::text(r)), LineRecord::read(r).length) : std::string();
  // The position is restored and its line loaded again before the header test, so both the early
  // return and the full parse leave the document where it was.
  seek_line(*doc, keep);
  load_current_line(*doc);
  if (line.compare(0, 2, "~{") != 0) return false;

  // 1. The paper.
  f.paper = PrintSetupForm::SYSTEM;
  const bool windows_number = line.compare(0, 4, "~{??") == 0;
  std::size_t pos = windows_number ? 4 : 3;
  const auto code = read_number(line, pos);
  std::optional<int> height, width;
  // Height comes before width, each behind a semicolon; a missing part leaves its optional empty,
  // and such a size cannot equal the fixed ones below.
  if (code && pos < line.size() && line[pos] == ';') {
    ++pos;
    height = read_number(line, pos);
    if (height && pos < line.size() && line[pos] == ';') {
      ++pos;
      width = read_number(line, pos);
    }
  }
  // Without a readable number the paper becomes SYSTEM, but the index keeps what the form had
  // before.
  if (code) {
    // The own sizes need continuous paper: on a printer without it their
    // radios stay off, and a header asking for one shows the printer's
    // paper, as a setting of one does when the dialog opens.
    const bool own_size = windows_number ? *code == 256 : *code == 100;
    if (own_size && !f.fanfold) {
      select_paper_number(f, -1, f.current_paper);
    } else if (own_size) {
      // The sizes are thousandths of an inch: 5500 by 8500 is 5.5 by 8.5 inches. Other pairs
      // become a custom size, converted to centimetres.
      if (height == 5500 && width == 8500) {
        f.paper = PrintSetupForm::HALF_SHEET;
      } else if (height == 3346 && width == 6898) {
        f.paper = PrintSetupForm::CHEQUE;
      } else {
        f.paper = PrintSetupForm::CUSTOM;
        f.height = height ? thousandths_to_centimetres(*height) : "";
        f.width = width ? thousandths_to_centimetres(*width) : "";
      }
    } else {
      // A code that has no paper number turns into -1, which makes select_paper_number take the
      // printer's current paper.
      const std::optional<int> number = windows_number ? code : old_paper_number(*code);
      select_paper_number(f, number.value_or(-1), f.current_paper);
    }
  }
  // 2. Orientation.
  auto after = [&](std::string_view code_text) -> int {
    // Gives the index just behind the first such code in the whole line, or -1 without one; it can
    // equal the line's length, so callers check before reading there.
    const std::size_t at = line.find(code_text);
    return at == std::string::npos ? -1 : static_cast<int>(at + code_text.size());
  };
  // "~J7V" gives HH and "~J7" without the V gives HV; failing that, "~J6V" gives VH. A line with
  // none of these is VV.
  if (const int at = after("~J7"); at >= 0) f.orientation = at < static_cast<int>(line.size()) && line[at] == 'V' ? "HH" : "HV";
  else if (const int at6 = after("~J6"); at6 >= 0 && at6 < static_cast<int>(line.size()) && line[at6] == 'V') f.orientation = "VH";
  else f.orientation = "VV";
  // 3. Scale.
  f.scale = "100% 180DPI";
  // "~P180" becomes "180DPI" and finds "100% 180DPI". An unlisted or cut-off resolution leaves the
  // default set above.
  if (const int at = after("~P"); at >= 0 && static_cast<std::size_t>(at) + 3 <= line.size()) {
    const std::string dpi = line.substr(static_cast<std::size_t>(at), 3) + "DPI";
    for (const std::string& s : scale_list())
      if (s.find(dpi) != std::string::npos) {
        f.scale = s;
        break;
      }
  }
  // 4. The page-number group, in the layout the header builder writes.
  f.page_number = false;
  f.frame = b5("無");
  std::size_t group = line.find("~{UT");
  int base = 0;
  if (group == std::string::npos) {
    group = line.find("~{DT");
    // The bottom positions are the second half of number_position_list.
    base = 3;
  }
  const std::size_t group_end = group == std::string::npos ? std::string::npos : line.find('}', group);
  if (group != std::string::npos && group_end != std::string::npos) {
    const std::string g = line.substr(group, group_end - group);
    // An index past the end reads as '\0', so these checks on a short group simply do not match.
    auto at = [&](std::size_t i) { return i < g.size() ? g[i] : '\0'; };
    // A 'G' at index 7 marks a group that holds a frame alone, and its code starts here, at index
    // 5. With a page number, rest is moved behind the number's text first.
    std::size_t rest = 5;
    if (at(7) != 'G') {
      f.page_number = true;
      // An 'M' in a "~{DT" group gives 3 + 1 = 4, bottom centre. An unknown letter counts as R.
      const std::size_t letter = std::string("RML").find(at(8));
      const auto positions = number_position_list();
      f.number_position = positions[static_cast<std::size_t>(base) + (letter == std::string::npos ? 0 : letter)];
      std::size_t font_at = 11;
      // A size takes the three characters from index 12, "T16" for example, and what follows then
      // starts at 16 instead of 11.
      if (at(12) == 'T') {
        f.number_size = g.substr(12, 3);
        font_at = 16;
      } else {
        f.number_size = "T16";
      }
      std::size_t text_at = font_at;
      if (g.compare(font_at, 5, "~[CF;") == 0) {
        const std::size_t close = g.find(']', font_at);
        f.number_font = g.substr(font_at + 5, close == std::string::npos ? std::string::npos : close - font_at - 5);
        text_at = close == std::string::npos ? g.size() : close + 2;
      } else {
        f.number_font = b5("細明體");
      }
      const std::size_t tilde = std::min(g.find('~', text_at), g.size());
      f.number_before = g.substr(std::min(text_at, g.size()), tilde - std::min(text_at, g.size()));
      // The character seven places after the tilde tells the style: ']' stands for the first one
      // and a digit is the list index. Anything else leaves the style the form had.
      const char style = at(tilde + 7);
      const auto styles = number_style_list();
      const int style_index = style == ']' ? 0 : style - '0';
      if (style_index >= 0 && style_index < 5) f.number_style = styles[static_cast<std::size_t>(style_index)];
      const std::size_t semi = g.find(';', tilde);
      rest = semi == std::string::npos ? g.size() : semi + 1;
      // The scan takes two bytes for a Big5 character, since its second byte can have the same
      // value as '~' and would end the text too early.
      std::size_t after_end = rest;
      while (after_end < g.size() && g[after_end] != '~') after_end += static_cast<unsigned char>(g[after_end]) >= 0x80 ? 2 : 1;
      // A lead byte at the very end makes the scan step one past the group, so the end is brought
      // back.
      after_end = std::min(after_end, g.size());
      f.number_after = g.substr(rest, after_end - rest);
      rest = after_end;
    }
    if (rest < g.size() && g[rest] == '~') {
      const std::size_t first = g.find(';', rest);
      const std::size_t second = first == std::string::npos ? std::string::npos : g.find(';', first + 1);
      if (first != std::string::npos) {
        const std::string path = g.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        const std::size_t slash = path.rfind('/');
        // The path itself is the fallback; it gives way to the display name when the part behind
        // the last slash is a file in the catalog.
        f.frame = path;
        if (slash != std::string::npos)
          for (const FrameEntry& e : f.frames.frames)
            if (e.file == path.substr(slash + 1)) f.frame = e.name;
      }
    }
  }
  // 5. Margins, each after the one before.
  std::size_t from = 0;
  static const char* const kMargins[] = {"~[MT;", "~[MD;", "~[ML;", "~[MR;"};
  // The search position moves on only when a margin is found. A missing one becomes empty text,
  // and the next is looked for from the same place.
  for (int i = 0; i < 4; ++i) {
    f.margins[i].clear();
    const std::size_t at = line.find(kMargins[i], from);
    if (at == std::string::npos) continue;
    std::size_t p = at + 5;
    if (const auto v = read_number(line, p)) {
      char text[32];
      // 1000 thousandths of an inch give "2.54" and 500 give "1.27". The two decimals are fixed
      // here, so 0 reads "0.00".
      std::snprintf(text, sizeof text, "%.2f", *v * 2.54 / 1000);
      f.margins[i] = text;
    }
    from = p;
  }
  // 6. Font, sizes, tray, title and format, each after the one before.
  auto text_after = [&](const std::string& code_text, char stop) -> std::optional<std::string> {
    // Searching from the last position matters for "~[CF;", which can also occur in the
    // page-number group. A missing code leaves the position alone; a missing stop character takes
    // the text to the end of the line.
    const std::size_t at = line.find(code_text, from);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + code_text.size();
    const std::size_t end = line.find(stop, start);
    from = end == std::string::npos ? line.size() : end;
    return line.substr(start, (end == std::string::npos ? line.size() : end) - start);
  };
  auto number_after = [&](const std::string& code_text) -> std::optional<std::string> {
    const std::size_t at = line.find(code_text, from);
    if (at == std::string::npos) return std::nullopt;
    std::size_t p = at + code_text.size();
    const auto v = read_number(line, p);
    // The position moves behind the code even when no number follows it.
    from = p;
    return v ? std::optional<std::string>(std::to_string(*v)) : std::nullopt;
  };
  if (const auto face = text_after("~[CF;", ']')) f.font = *face;
  if (const auto size = number_after("~T")) f.size = "T" + *size;
  if (const auto lines = number_after("~L")) f.line_spacing = *lines;
  if (const auto chars = number_after("~X")) f.char_spacing = *chars;
  if (const auto tray = text_after("~{SOURCE;", '}')) f.tray = *tray;
  if (const auto title = text_after(b5("~{!自動標題;"), '}')) {
    f.auto_title = true;
    f.title_font = *title;
  } else {
    f.auto_title = false;
  }
  if (const auto format = text_after(b5("~{!格式;"), '}')) {
    // An unknown format name counts as WORD, while a header without any format entry counts as
    // USER.
    f.format = "WORD";
    for (const char* k : {"WORD", "DOS", "PROGRAM", "USER"})
      if (platform::equals_ignore_case(*format, k)) f.format = k;
  } else {
    f.format = "USER";
  }
  return true;
}

int write_setup_into_document(const PrintSetupForm& form, const std::string& printer_entry) {
  // build_page_header is handed the document but not the form, so the form goes into the setting
  // first. This happens even when no document is open.
  save_print_setup(form, printer_entry);
  Document* doc = current_document;
  if (!doc) return 0;
  // A failed build returns before the document is marked as modified or the window is redrawn.
  if (build_page_header(*doc, true) != 0) return -1;
  mark_document_modified();
  editor_host().redraw_window();
  return 0;
}
