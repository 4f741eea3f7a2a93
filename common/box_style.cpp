/*
 * Turns a pair of style and kind into the two bytes of a box glyph, and bytes met in text back
 * into such a pair. Each table object holds its own slots, filled from kStandardCodes on
 * construction; set_user_slot can overwrite two of them. Both directions read the same bytes: code
 * builds on glyph, classify compares through code, and find_kind and classify_at feed it from
 * text, so a replaced slot is drawn and recognised alike.
 */
#include "box_style.h"

#include <algorithm>

namespace box {
namespace {

// Big5 codes of the standard slots, in BoxGlyphKind order.
constexpr std::uint16_t kStandardCodes[kSlots - 1][kGlyphKinds] = {
    // 0 single: ─ └ ┴ ┘ ├ ┼ ┤ ┌ ┬ ┐ │ │
    {0xA277, 0xA27C, 0xA272, 0xA27D, 0xA275, 0xA271, 0xA274, 0xA27A, 0xA273,
     0xA27B, 0xA278, 0xA278},
    // 1 double: ═ ╚ ╩ ╝ ╠ ╬ ╣ ╔ ╦ ╗ ║ ║
    {0xF9F9, 0xF9E3, 0xF9E4, 0xF9E5, 0xF9E0, 0xF9E1, 0xF9E2, 0xF9DD, 0xF9DE,
     0xF9DF, 0xF9F8, 0xF9F8},
    // 2 double horizontal, single vertical: ═ ╘ ╧ ╛ ╞ ╪ ╡ ╒ ╤ ╕ │ │
    {0xF9F9, 0xF9EC, 0xF9ED, 0xF9EE, 0xF9E9, 0xF9EA, 0xF9EB, 0xF9E6, 0xF9E7,
     0xF9E8, 0xA278, 0xA278},
    // 3 single horizontal, double vertical: ─ ╙ ╨ ╜ ╟ ╫ ╢ ╓ ╥ ╖ ║ ║
    {0xA277, 0xF9F5, 0xF9F6, 0xF9F7, 0xF9F2, 0xF9F3, 0xF9F4, 0xF9EF, 0xF9F0,
     0xF9F1, 0xF9F8, 0xF9F8},
    // 4 single, rounded corners: ─ ╰ ┴ ╯ ├ ┼ ┤ ╭ ┬ ╮ │ │
    {0xA277, 0xA2A2, 0xA272, 0xA2A3, 0xA275, 0xA271, 0xA274, 0xA27E, 0xA273,
     0xA2A1, 0xA278, 0xA278},
    // 5 double, rounded corners (the ETen double rounded corners F9FA-F9FD)
    {0xF9F9, 0xF9FC, 0xF9E4, 0xF9FD, 0xF9E0, 0xF9E1, 0xF9E2, 0xF9FA, 0xF9DE,
     0xF9FB, 0xF9F8, 0xF9F8},
    // 6 dots: ‥ ‧ ‧ ‧ ‧ ‧ ‧ ‧ ‧ ‧ ： ：
    {0xA14C, 0xA145, 0xA145, 0xA145, 0xA145, 0xA145, 0xA145, 0xA145, 0xA145,
     0xA145, 0xA147, 0xA147},
    // 7 blocks: █ █ █ ▋ █ █ ▋ █ █ ▋ ▋ ▋
    {0xA269, 0xA269, 0xA269, 0xA26E, 0xA269, 0xA269, 0xA26E, 0xA269, 0xA269,
     0xA26E, 0xA26E, 0xA26E},
};

// Arms (up, down, left, right) of kinds 0 to 10.
constexpr Arms kArms[11] = {
    {-1, -1, 1, 1},   // 0 horizontal
    {1, -1, -1, 1},   // 1 bottom-left
    {1, -1, 1, 1},    // 2 bottom T
    {1, -1, 1, -1},   // 3 bottom-right
    {1, 1, -1, 1},    // 4 left T
    {1, 1, 1, 1},     // 5 cross
    {1, 1, 1, -1},    // 6 right T
    {-1, 1, -1, 1},   // 7 top-left
    {-1, 1, 1, 1},    // 8 top T
    {-1, 1, 1, -1},   // 9 top-right
    {1, 1, -1, -1},   // 10 vertical
};

bool valid(int style, int kind) {
  return style >= 0 && style < kSlots && kind >= 0 && kind < kGlyphKinds;
}

}  // namespace

const Arms& box_arms(int kind) {
  // kArms has no row for kind 11, so it must be mapped before the range check, which would
  // otherwise give it no arms.
  if (kind == kVerticalRight) kind = kVertical;
  if (kind < 0 || kind > kVertical) {
    static constexpr Arms kNone = {-1, -1, -1, -1};
    return kNone;
  }
  return kArms[kind];
}

BoxStyleTable::BoxStyleTable() {
  for (int s = 0; s < kSlots; ++s) reset_slot(s);
}

void BoxStyleTable::reset_slot(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  Slot& text = slots_[slot];
  // kStandardCodes has no row for the blank slot; using 8 as an index there would read past its
  // end.
  if (slot == kBlankSlot) {
    text.fill(' ');
    return;
  }
  for (int k = 0; k < kGlyphKinds; ++k) {
    // The lead byte goes first, as in text: 0xA277 is stored as A2 then 77. Kind 3 fills bytes 6
    // and 7.
    text[2 * k] = static_cast<char>(kStandardCodes[slot][k] >> 8);
    text[2 * k + 1] = static_cast<char>(kStandardCodes[slot][k] & 0xFF);
  }
}

bool BoxStyleTable::set_user_slot(int slot, std::string_view glyphs) {
  if (slot != kFirstUserSlot && slot != kFirstUserSlot + 1) return false;
  Slot& text = slots_[slot];
  // Clearing first keeps a short replacement from leaving old glyphs behind it. A cell left all
  // zero has code 0, which classify rejects.
  text.fill('\0');
  std::copy_n(glyphs.begin(), std::min<std::size_t>(glyphs.size(), kStyleBytes), text.begin());
  return true;
}

std::string_view BoxStyleTable::glyph(int style, int kind) const {
  if (!valid(style, kind)) return {};
  // The view points into the slot, so it must not outlive the table, and its bytes change when the
  // slot is replaced or reset.
  return std::string_view(slots_[style].data() + 2 * kind, kCellBytes);
}

void BoxStyleTable::append_glyph(std::string& text, int style, int kind) const {
  text += glyph(style, kind);
}

std::uint16_t BoxStyleTable::code(int style, int kind) const {
  std::string_view g = glyph(style, kind);
  if (g.empty()) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(g[0]) << 8 |
                                    static_cast<unsigned char>(g[1]));
}

std::string_view BoxStyleTable::slot_text(int style) const {
  if (style < 0 || style >= kSlots) return {};
  return std::string_view(slots_[style].data(), kStyleBytes);
}

bool BoxStyleTable::is_two_byte(int style) const {
  if (style < 0 || style >= kSlots) return true;
  const Slot& text = slots_[style];
  // The first cell decides for the whole style. The blank slot has a blank first byte too, so it
  // counts as two bytes wide.
  return !(text[1] == ' ' && text[0] != ' ');
}

BoxGlyph BoxStyleTable::classify(std::uint16_t code, int style_count) const {
  // Only a lead byte opens a glyph; this also keeps blank and cleared
  // cells from ever matching.
  if (code < 0x8000) return {};
  // The clamp keeps the loop inside the nine slots; a negative count searches nothing.
  style_count = std::clamp(style_count, 0, kSlots);
  // Styles share glyphs, so the slot found need not be the one the text was drawn with: 0xF9F8
  // gives style 1, kind 10, even in a box of style 3 or 5.
  for (int s = 0; s < style_count; ++s)
    for (int k = 0; k < kGlyphKinds; ++k)
      if (this->code(s, k) == code) return {s, k};
  return {};
}

BoxGlyph BoxStyleTable::classify_at(std::string_view text, std::size_t pos,
                                    int style_count) const {
  if (pos + 1 >= text.size()) return {};
  auto lead = static_cast<unsigned char>(text[pos]);
  auto trail = static_cast<unsigned char>(text[pos + 1]);
  if (lead < 0x80) return {};
  return classify(static_cast<std::uint16_t>(lead << 8 | trail), style_count);
}

long BoxStyleTable::find_kind(std::string_view text, KindSet kinds, int style_count) const {
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      ++pos;
      continue;
    }
    BoxGlyph g = classify_at(text, pos, style_count);
    if (g.found() && in_set(kinds, g.kind)) return static_cast<long>(pos);
    // Both bytes are skipped whether or not they made a glyph. After a lone lead byte at the end
    // pos passes text.size(), which ends the loop.
    pos += 2;
  }
  return -1;
}

bool BoxStyleTable::horizontal_is_double(int style) {
  // These are the rows of kStandardCodes that begin with 0xF9F9; a slot outside the line styles
  // gives false.
  return style == 1 || style == 2 || style == 5;
}

bool BoxStyleTable::vertical_is_double(int style) {
  return style == 1 || style == 3 || style == 5;
}

const BoxStyleTable& BoxStyleTable::standard() {
  // Built on the first call and const, so user sets placed in other tables never show here.
  static const BoxStyleTable table;
  return table;
}

}  // namespace box
