/*
 * Turns the text of a control code into changes of the current CodeState, the document and the
 * printer settings. apply_code_letters walks the text with one index and offers each letter to
 * four helpers in turn; the helper that knows the letter applies it and moves the index past what
 * it used. Bracketed groups go on to apply_format_group, which has a letter table of its own.
 * Numbers in both tables come from read_code_number. Codes for paper, orientation and printer edit
 * the DevMode or the selection in doc.settings and then measure the printer again; without
 * settings they are still consumed, but no printer changes.
 */
#include "code_letters.h"

#include <cctype>

#include "common/big5.h"
#include "platform/paths.h"
#include "print_document.h"
#include "printer_settings.h"
#include "run_options.h"

namespace prentis {

namespace {

// A group's text is cut to at most this many bytes before it is read; the caller still skips the
// whole group up to its closing bracket.
constexpr std::size_t kGroupMax = 255;

// The cast is needed because std::toupper is undefined for negative values, which Big5 bytes are
// where char is signed.
char up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
// Reading past the end gives NUL, which matches none of the letters or separators tested for, so
// look-ahead needs no bounds checks of its own.
char at(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }
bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Orientation or paper changed by a code: the printer is measured again.
void change_printer(CPrentisDoc& doc, int orientation, int paper) {
  if (!doc.settings) return;
  DevMode* m = doc.settings->devmode();
  if (!m) return;
  // An orientation or paper of -1 leaves that setting alone, so a caller can change one of the
  // two.
  if (orientation > 0) m->dmOrientation = orientation;
  if (paper > 0) {
    m->dmPaperSize = paper;
    m->dmFields |= DM_PAPERSIZE;
  }
  doc.settings->measure_printer();
}

// 2, 4, 6, 8 and 9 each set one bit. The clearing codes keep only the bits named in their mask, so
// they drop the higher bits as well: flags 21 (16+4+1) followed by 5 give 21 & 3 = 1.
void apply_line_mask(CodeState& s, int n) {
  switch (n) {
    case 2: s.line_flags |= 1; break;
    case 1: s.line_flags &= 2; break;
    case 4: s.line_flags |= 2; break;
    case 3: s.line_flags &= 1; break;
    case 6: s.line_flags |= 4; break;
    case 5: s.line_flags &= 3; break;
    case 8: s.line_flags |= 8; break;
    case 7: s.line_flags &= 7; break;
    case 9: s.line_flags |= 16; break;
    case 0: s.line_flags &= 15; break;
    default: break;
  }
}

// Thousandths of an inch to tenths of a millimetre, truncated.
int to_tenth_mm(int thousandths) { return static_cast<int>(thousandths * 2.54 / 10); }

// "n;l;w" numbers of a paper group, from pos.
struct PaperNumbers {
  // -1 marks a number that was not given; the callers' tests for positive values then reject it.
  int n = -1, l = -1, w = -1;
};
// Reading stops at the first missing ";", so "?100;11693" gives n 100 and l 11693 and leaves w at
// -1.
PaperNumbers read_paper_numbers(std::string_view g, std::size_t pos) {
  PaperNumbers r;
  CodeNumber a = read_code_number(g, pos);
  r.n = a.value;
  if (at(g, a.next) == ';') {
    CodeNumber b = read_code_number(g, a.next + 1);
    r.l = b.value;
    if (at(g, b.next) == ';') r.w = read_code_number(g, b.next + 1).value;
  }
  return r;
}

// Length and width come in thousandths of an inch: 11693 and 8268 become 2970 and 2100 tenths of a
// millimetre. The paper size number itself is left to the caller.
void set_user_paper(DevMode& m, int l, int w) {
  m.dmPaperLength = to_tenth_mm(l);
  m.dmPaperWidth = to_tenth_mm(w);
  m.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
}

// The brackets are already gone, so g starts with the first "?". A second one means the number is
// used unchanged; otherwise it is translated by the table below, where unknown numbers change
// nothing.
void paper_group(std::string_view g, CPrentisDoc& doc) {
  DevMode* m = doc.settings ? doc.settings->devmode() : nullptr;
  if (at(g, 1) == '?') {  // [??n;l;w]: a paper number as it stands
    const PaperNumbers p = read_paper_numbers(g, 2);
    if (p.n < 0 || !m) return;
    m->dmPaperSize = p.n;
    m->dmFields |= DM_PAPERSIZE;
    if (p.n == DMPAPER_USER && p.l > 0 && p.w > 0) set_user_paper(*m, p.l, p.w);
    doc.settings->measure_printer();
    return;
  }
  const PaperNumbers p = read_paper_numbers(g, 1);
  int paper = -1;
  switch (p.n) {
    case 0: case 4: paper = DMPAPER_LETTER; break;
    case 2: case 90: paper = DMPAPER_A4; break;
    case 3: case 91: paper = DMPAPER_B4; break;
    case 5: paper = DMPAPER_FANFOLD_US; break;
    case 6: paper = DMPAPER_A3; break;
    case 7: paper = DMPAPER_B5; break;
    case 100: paper = DMPAPER_USER; break;
    default: return;
  }
  if (!m) return;
  if (paper == DMPAPER_USER) {
    // A user size needs both measures here; with either missing, the paper stays as it was and
    // nothing is measured.
    if (p.l <= 0 || p.w <= 0) return;
    m->dmPaperSize = DMPAPER_USER;
    set_user_paper(*m, p.l, p.w);
  } else {
    m->dmPaperSize = paper;
    m->dmFields |= DM_PAPERSIZE;
  }
  doc.settings->measure_printer();
}

// In "ML;1000" the side is the second character and the number starts at the fourth; the separator
// between them is not checked. This example sets the left margin to 1 inch.
void margin_group(std::string_view g, CPrentisDoc& doc) {
  const char side = up(at(g, 1));
  const int n = read_code_number(g, 3).value;
  if (n <= 0) return;
  const PrinterMetrics& pm = doc.metrics();
  const float inches = n / 1000.0f;
  float* margin = nullptr;
  float offset = 0;
  switch (side) {
    case 'L': margin = &doc.margin_left; offset = pm.left_offset; break;
    case 'R': margin = &doc.margin_right; offset = pm.right_margin; break;
    case 'T': margin = &doc.margin_top; offset = pm.top_offset; break;
    case 'D': margin = &doc.margin_bottom; offset = pm.bottom_margin; break;
    default: return;
  }
  // A margin that does not exceed the printer's own offset on that side is ignored: with an offset
  // of 0.25 inch, 250 changes nothing and 300 is taken.
  if (inches <= offset) return;
  *margin = inches;
  doc.recompute_body_rects();
}

// [PP;x;y] in thousandths of an inch, [P;x;y] in emulated dots; "#" adds.
void position_group(CodeState& s, std::string_view g, CPrentisDoc& doc) {
  const bool inches = up(at(g, 1)) == 'P';
  std::size_t p = inches ? 2 : 1;
  int value[2] = {0, 0};
  bool add[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    if (at(g, p) == ';') ++p;
    if (at(g, p) == '#') {
      add[i] = true;
      ++p;
    }
    const CodeNumber num = read_code_number(g, p);
    // A missing number counts as 0, while a written negative is kept. "P;#-50;" therefore moves x
    // back by 50 dots and puts y at 0, since only x carries the "#".
    value[i] = num.value < 0 && num.next == p ? 0 : num.value;
    p = num.next;
  }
  if (inches) {
    // The product is taken as long long before clamping because a large number times the
    // resolution can exceed an int. With emulated.x at 180, 1500 thousandths become 270 dots.
    value[0] = clamp_coord(static_cast<long long>(value[0] / 1000.0 * doc.emulated.x));
    value[1] = clamp_coord(static_cast<long long>(value[1] / 1000.0 * doc.emulated.y));
  }
  s.has_position = 1;
  s.pos_x = add[0] ? clamp_coord(static_cast<long long>(s.pos_x) + value[0]) : value[0];
  s.pos_y = add[1] ? clamp_coord(static_cast<long long>(s.pos_y) + value[1]) : value[1];
}

void printer_group(std::string_view g, CPrentisDoc& doc) {
  if (g.size() < 3) return;
  const std::string name(g.substr(3));  // after the letter and two characters
  // The name is recorded in the options even when there are no settings to select the printer in.
  if (doc.options) {
    doc.options->printer_name = name;
    doc.options->printer_by_name = true;
  }
  if (!doc.settings) return;
  // The selection comes first so that the paper size and measurements that follow belong to the
  // newly chosen printer.
  doc.settings->select_printer_by_name(name, PaperOverride{});
  doc.settings->current_paper_size();
  doc.settings->measure_printer();
  doc.reset_document_resolution();
}

}  // namespace

// Takes the whole run of digits and "-" from start, and next points behind that run. A "-" after
// the first character ends the value but not the run: "12-5" gives 12 with all four characters
// consumed. With no run at all, next equals start and the value keeps its default.
CodeNumber read_code_number(std::string_view t, std::size_t start) {
  CodeNumber r;
  std::size_t p = start;
  while (p < t.size() && ((t[p] >= '0' && t[p] <= '9') || t[p] == '-')) ++p;
  if (p == start) {
    r.next = start;
    return r;
  }
  r.next = p;
  std::size_t i = start;
  bool negative = false;
  if (t[i] == '-') {
    negative = true;
    ++i;
  }
  long long v = 0;
  while (i < p && t[i] != '-') {
    // Digits are dropped once the value has reached 100000000, so the result has at most nine
    // digits and fits an int: 12345678901 is read as 123456789.
    if (v < 100000000) v = v * 10 + (t[i] - '0');
    ++i;
  }
  r.value = static_cast<int>(negative ? -v : v);
  return r;
}

// Expects the group without its brackets. The first letter chooses the meaning, and these letters
// are separate from the ones used outside brackets: J here is justification, there orientation.
void apply_format_group(CodeState& s, std::string_view g, CPrentisDoc& doc) {
  g = g.substr(0, big5::safe_cut(g, kGroupMax));
  if (g.empty()) return;
  switch (up(g[0])) {
    case '?':
      paper_group(g, doc);
      break;
    case 'C':
    case 'E':
      if (at(g, 1) == 'F') {
        s.font_letter = g[0] == 'C' ? kChineseFaceLetter : kEnglishFaceLetter;
        std::string_view face = g.size() > 3 ? g.substr(3) : std::string_view{};
        s.face_name = std::string(face.substr(0, big5::safe_cut(face, kFaceNameMax)));
      } else {
        // Without the F the group is a copy count: "C3" asks for three copies, and a count below 1
        // changes nothing.
        const int n = read_code_number(g, 1).value;
        if (n >= 1 && doc.options) {
          doc.options->copies = n;
          doc.options->copies_set = true;
        }
      }
      break;
    case 'D':
    case 'U': {
      const RegionType type = up(g[0]) == 'U' ? RegionType::Header : RegionType::Footer;
      const char kind = up(at(g, 1));
      const std::string text = g.size() > 3 ? std::string(g.substr(3)) : std::string();
      // T and F pass on the text behind the third character. Any other kind still adds a region,
      // but with empty text.
      if (kind == 'T') doc.add_header_footer_region(type, 0, text);
      else if (kind == 'F') doc.add_header_footer_region(type, 1, text);
      else doc.add_header_footer_region(type, 0, std::string());
      break;
    }
    case 'J': {
      const char c = up(at(g, 1));
      // Anything but 1, M, 2 or R, including nothing at all, goes back to 0.
      s.justify = (c == '1' || c == 'M') ? 1 : (c == '2' || c == 'R') ? 2 : 0;
      break;
    }
    case 'M':
      margin_group(g, doc);
      break;
    case 'P':
      position_group(s, g, doc);
      break;
    case 'R': {
      std::size_t p = 1;
      if (at(g, p) == ';') ++p;
      const CodeNumber h = read_code_number(g, p);
      p = h.next;
      if (at(g, p) == ';') ++p;
      const CodeNumber v = read_code_number(g, p);
      // Each scale changes only when its own number is positive, so "R;;200" leaves scale_x alone
      // and sets scale_y to 200.
      if (h.value > 0) s.scale_x = h.value;
      if (v.value > 0) s.scale_y = v.value;
      break;
    }
    case 'S':
      // The length test ensures at least one character of name behind "SOURCE" and its separator.
      if (g.size() > 7 && platform::equals_ignore_case(g.substr(0, 6), "SOURCE") && doc.settings)
        doc.settings->select_bin_by_name(std::string(g.substr(7)));
      break;
    case 'Z':
      printer_group(g, doc);
      break;
    default:
      break;  // "!" notes of the editor and anything else
  }
}

namespace {

// The number after a code letter; i moves past it.
int number_after(std::string_view t, std::size_t& i, std::size_t letter_end) {
  // letter_end is where the number begins, one or two characters after i. Even without a number i
  // ends up there, so the letters are consumed and the walk moves on.
  const CodeNumber n = read_code_number(t, letter_end);
  i = n.next;
  return n.value;
}

// Format groups, the document's code lead, and the reset to the defaults.
bool apply_group_letter(char c, std::string_view t, std::size_t& i, CodeState& s, CPrentisDoc& doc) {
  switch (c) {
    case '[':
    case '{': {
      const char close = c == '[' ? ']' : '}';
      // The search goes character by character because the second byte of a Big5 character can
      // have the value of "]" or "}".
      std::size_t q = i + 1;
      while (q < t.size() && t[q] != close) q += big5::char_length(t, q);
      if (q >= t.size()) {  // unclosed: the bracket is skipped
        ++i;
        return true;
      }
      apply_format_group(s, t.substr(i + 1, q - i - 1), doc);
      i = q + 1;
      return true;
    }
    case '~':
      // Only a "~" at the very start can change the lead: "~!" makes "!" the new one. A letter or
      // line end after it leaves the lead as it is but is consumed too. doc.state_region must be
      // set, as it is used unchecked.
      if (i == 0) {
        if (t.size() == 1) {
          doc.state_region->lead = '\0';  // no further codes in the document
          i = 1;
        } else {
          const char n = t[1];
          const bool letter = std::isalpha(static_cast<unsigned char>(n)) != 0;
          if (!letter && n != '\r' && n != '\n' && n != '\f') doc.state_region->lead = n;
          i = 2;
        }
      } else {
        ++i;
      }
      return true;
    case 'I':
      reset_code_state(s, doc.resolution_class);
      doc.state_region->lead = '~';
      ++i;
      if (up(at(t, i)) == 'P') {
        if (doc.options) {
          doc.options->page_base_set = true;
          doc.options->page_base = 1;
        }
        ++i;
      }
      return true;
    default:
      return false;
  }
}

// The paper, its orientation and resolution, and the indent.
bool apply_page_letter(char c, std::string_view t, std::size_t& i, CodeState& s, CPrentisDoc& doc) {
  switch (c) {
    case 'J': {
      const int n = number_after(t, i, i + 1);
      if (n == 6) change_printer(doc, DMORIENT_PORTRAIT, -1);
      else if (n == 7) change_printer(doc, DMORIENT_LANDSCAPE, -1);
      return true;
    }
    case 'P': {
      // P has three forms: PL and PP turn the paper, PA3, PA4 and PB choose it, and P with a
      // number sets the resolution class.
      const char n = up(at(t, i + 1));
      if (n == 'L' || n == 'P') {
        change_printer(doc, n == 'L' ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT, -1);
        i += 2;
      } else if (n == 'A' || n == 'B') {
        int paper = -1;
        if (n == 'B') paper = DMPAPER_B4;
        else if (at(t, i + 2) == '3') paper = DMPAPER_A3;
        else if (at(t, i + 2) == '4') paper = DMPAPER_A4;
        change_printer(doc, -1, paper);
        // The A and B forms take three characters; the minimum keeps i inside a text that ends
        // early, such as "PA".
        i = std::min(i + 3, t.size());
      } else {
        const int v = number_after(t, i, i + 1);
        // Only the first number in a document counts; later ones are consumed without effect.
        // Setting the class also resets the state, so type and look codes given before it are
        // lost.
        if (!doc.class_set) {
          doc.class_set = true;
          doc.resolution_class = resolution_class_for(v);
          reset_code_state(s, doc.resolution_class);
          doc.compute_emulated(s);
        }
      }
      return true;
    }
    case 'Q': {
      const int n = number_after(t, i, i + 1);
      // The indent is kept in one byte, so 300 becomes 44; values below 1 are ignored.
      if (n >= 1) doc.state_region->indent = static_cast<std::uint8_t>(n % 256);
      return true;
    }
    default:
      return false;
  }
}

// The type: font, density, shading, weight, size and magnification.
bool apply_type_letter(char c, std::string_view t, std::size_t& i, CodeState& s, CPrentisDoc&) {
  switch (c) {
    case 'B': {
      const int n = number_after(t, i, i + 1);
      if (in(n, 0, 6)) s.shading = static_cast<std::uint8_t>(n);
      return true;
    }
    case 'C': s.ascii_font = 'C'; ++i; return true;
    case 'E': s.ascii_font = 'E'; ++i; return true;
    case 'D': {
      const int n = number_after(t, i, i + 1);
      if (in(n, 0, 7)) s.density = static_cast<std::uint8_t>(n);
      return true;
    }
    case 'F':
      if (i + 1 < t.size()) {
        if (std::isalpha(static_cast<unsigned char>(t[i + 1])))
          s.font_letter = static_cast<std::uint8_t>(up(t[i + 1]));
        i += 2;
      } else {
        ++i;
      }
      return true;
    case 'S':
      s.weight = number_after(t, i, i + 1);
      return true;
    case 'T': {
      const char n = up(at(t, i + 1));
      if (n == 'X' || n == 'Y') {
        const int v = number_after(t, i, i + 2);
        if (in(v, 16, 255)) (n == 'X' ? s.size_x : s.size_y) = static_cast<std::uint8_t>(v);
      } else {
        const int v = number_after(t, i, i + 1);
        if (in(v, 16, 255)) {
          s.char_size = static_cast<std::uint8_t>(v);
          // A plain size cancels the separate X and Y sizes, so order matters: "T32TX48" ends with
          // size_x 48, "TX48T32" with size_x 0.
          s.size_x = s.size_y = 0;
        }
      }
      return true;
    }
    case 'W': {
      const int n = number_after(t, i, i + 1);
      if (in(n, 1, 255)) s.h_magnify = static_cast<std::uint8_t>(n);
      return true;
    }
    case 'Z': {
      const int n = number_after(t, i, i + 1);
      if (in(n, 1, 255)) s.v_magnify = static_cast<std::uint8_t>(n);
      return true;
    }
    default:
      return false;
  }
}

// Direction, alignment, line gap, colours, reverse, underline and spacing.
bool apply_look_letter(char c, std::string_view t, std::size_t& i, CodeState& s, CPrentisDoc&) {
  switch (c) {
    case 'G': {
      const char n = up(at(t, i + 1));
      if (n == 'T' || n == 'M' || n == 'B') {
        s.v_align = n == 'T' ? 1 : n == 'M' ? 2 : 3;
        // "GT32" thus sets v_align to 1 and then the character size to 32, while the M of "GM" has
        // no code of its own and is skipped.
        ++i;  // the letter is read again as a code of its own
      } else {
        const int v = number_after(t, i, i + 1);
        if (in(v, 1, 2)) s.symbol_join = static_cast<std::uint8_t>(v);
      }
      return true;
    }
    case 'H': s.direction = 'H'; ++i; return true;
    case 'V': s.direction = 'V'; ++i; return true;
    case 'L':
      if (up(at(t, i + 1)) == 'C') {
        const int n = number_after(t, i, i + 2);
        if (in(n, 0, 255)) s.lc_value = static_cast<std::uint8_t>(n);
      } else {
        const int n = number_after(t, i, i + 1);
        // Only the upper bound is tested, so "L-10" stores a gap of -10. An accepted gap also puts
        // lc_value back to 255.
        if (n <= 255) {
          s.line_gap = n;
          s.lc_value = 255;
        }
      }
      return true;
    case 'O': {
      const char n = up(at(t, i + 1));
      if (n == 'T' || n == 'L' || n == 'B') {
        const int v = number_after(t, i, i + 2);
        if (in(v, 0, 15)) (n == 'T' ? s.symbol_colour : n == 'L' ? s.line_colour : s.back_colour) = v;
      } else {
        const int v = number_after(t, i, i + 1);
        if (in(v, 0, 15)) {
          const int old = s.text_colour;
          s.text_colour = v;
          if (s.symbol_colour == old) s.symbol_colour = v;
          if (s.line_colour == old) s.line_colour = v;
        }
      }
      return true;
    }
    case 'R': {
      const int n = number_after(t, i, i + 1);
      if (in(n, 1, 2)) {
        s.reverse = static_cast<std::uint8_t>(n);
        // Reverse switches shading off, but the shading code leaves reverse alone: "B3R1" ends
        // without shading, "R1B3" with both.
        s.shading = 0;
      }
      return true;
    }
    case 'U': {
      const int n = number_after(t, i, i + 1);
      if (in(n, 0, 9)) apply_line_mask(s, n);
      return true;
    }
    case 'X': {
      const int n = number_after(t, i, i + 1);
      if (in(n, 0, 255)) s.char_gap = n;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// For "T32B2", T takes 32 and leaves i at 3, then B takes 2 and i reaches the end. The loop ends
// because every branch moves i forward by at least one.
void apply_code_letters(CodeState& s, std::string_view t, CPrentisDoc& doc) {
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = up(t[i]);
    if (static_cast<unsigned char>(t[i]) >= 0x80) {
      ++i;
      continue;
    }
    // A helper that returns false must leave i and the state untouched, since the next one looks
    // at the same letter. No letter is handled by two helpers, so a new code has to go into just
    // one of them.
    if (!apply_group_letter(c, t, i, s, doc) && !apply_page_letter(c, t, i, s, doc) &&
        !apply_type_letter(c, t, i, s, doc) && !apply_look_letter(c, t, i, s, doc))
      ++i;  // letters and characters outside the table are skipped
  }
}

}  // namespace prentis
