#pragma once
// Big5 box-drawing styles, shared by the editor's line drawing, the print
// program's table borders and the table parser.
//
// A style is twelve cells of two bytes in BoxGlyphKind order. The editor's
// table has nine slots: six line styles, two styles that the user may replace
// (dots and blocks by default) and the blank style used for erasing. The
// print program and the table parser only look at the six line styles.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace box {

// Index of a glyph within a style, laid out like a numeric keypad
// (7 8 9 / 4 5 6 / 1 2 3 are the positions in a box).
enum BoxGlyphKind : int {
  kHorizontal = 0,
  kBottomLeft = 1,
  kBottomT = 2,
  kBottomRight = 3,
  kLeftT = 4,
  kCross = 5,
  kRightT = 6,
  kTopLeft = 7,
  kTopT = 8,
  kTopRight = 9,
  kVertical = 10,
  kVerticalRight = 11,  // the vertical line of a box's right side
};

inline constexpr int kGlyphKinds = 12;
inline constexpr int kCellBytes = 2;
inline constexpr int kStyleBytes = kGlyphKinds * kCellBytes;  // 24
inline constexpr int kSlots = 9;        // styles 0-7 and the blank style
inline constexpr int kLineStyles = 6;   // the styles made of lines (0-5)
inline constexpr int kBlankSlot = 8;
inline constexpr int kFirstUserSlot = 6;  // slots 6 and 7 take user sets

// A set of kinds as a bit mask (bit k for kind k).
using KindSet = std::uint16_t;
constexpr KindSet kinds_of(std::initializer_list<int> kinds) {
  KindSet set = 0;
  for (int k : kinds) set = static_cast<KindSet>(set | (1u << k));
  return set;
}
constexpr bool in_set(KindSet set, int kind) {
  return kind >= 0 && kind < kGlyphKinds && (set >> kind) & 1u;
}

// The four corners, the straight lines, the glyphs that can open a cell
// below-right of them and the ones that can only close a cell.
inline constexpr KindSet kCornerKinds = kinds_of({1, 3, 7, 9});
inline constexpr KindSet kLineKinds = kinds_of({0, 10, 11});
inline constexpr KindSet kOpeningKinds = kinds_of({4, 5, 7, 8});
inline constexpr KindSet kClosingKinds = kinds_of({1, 2, 3, 6, 9});
// Glyphs that can be the bottom-left corner of a cell above them.
inline constexpr KindSet kBottomLeftKinds = kinds_of({1, 2, 4, 5});
// Every glyph but the horizontal bar and the second vertical: a line that
// holds one of these is a table line.
inline constexpr KindSet kTableRowKinds = kinds_of({7, 8, 9, 4, 5, 6, 1, 2, 3, 10});

inline constexpr bool is_corner_kind(int kind) { return in_set(kCornerKinds, kind); }
inline constexpr bool is_line_kind(int kind) { return in_set(kLineKinds, kind); }

// Line arms of a kind: 1 where the glyph has an arm that way, -1 where not.
enum Direction : int { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };
using Arms = std::array<int, 4>;
// Kinds 0 to 10 (kind 11 has the arms of kind 10).
const Arms& box_arms(int kind);

// What a two-byte code is in the table.
struct BoxGlyph {
  int style = -1;  // slot, -1 when the code is no box glyph
  int kind = -1;   // BoxGlyphKind, -1 when none
  constexpr bool found() const { return style >= 0; }
  friend constexpr bool operator==(BoxGlyph, BoxGlyph) = default;
};

class BoxStyleTable {
 public:
  using Slot = std::array<char, kStyleBytes>;

  // The standard table: the six line styles, dots, blocks and blank.
  BoxStyleTable();

  // The two bytes of the glyph of (style, kind); empty for a slot or kind
  // outside the table.
  std::string_view glyph(int style, int kind) const;
  // Appends the glyph of (style, kind) to text.
  void append_glyph(std::string& text, int style, int kind) const;
  // The Big5 code (lead << 8 | trail) of a glyph; 0 outside the table.
  std::uint16_t code(int style, int kind) const;

  // The whole 24-byte text of a slot.
  std::string_view slot_text(int style) const;

  // A style is one byte wide when its second byte is a blank and its first
  // byte is not; its glyphs are then one character followed by a blank.
  bool is_two_byte(int style) const;
  int glyph_width(int style) const { return is_two_byte(style) ? 2 : 1; }

  // Looks the two-byte code up in slots 0 .. style_count-1, cell by cell
  // (never across a cell boundary); the lowest slot that holds it wins, and
  // within it the first cell, so the vertical line is kind 10, never 11.
  BoxGlyph classify(std::uint16_t code, int style_count = kLineStyles) const;
  // The same for the character at text[pos]: only a byte with its high bit
  // set followed by another byte can be a glyph.
  BoxGlyph classify_at(std::string_view text, std::size_t pos,
                       int style_count = kLineStyles) const;

  // Walks text character by character (two bytes for a lead byte) and
  // returns the byte offset of the first glyph whose kind is in the set; -1
  // when none. A trail byte and the next lead byte never make a glyph.
  long find_kind(std::string_view text, KindSet kinds,
                 int style_count = kLineStyles) const;

  // Line weights of the six line styles: horizontal double in styles 1, 2
  // and 5, vertical double in 1, 3 and 5.
  static bool horizontal_is_double(int style);
  static bool vertical_is_double(int style);

  // Replaces a user slot (6 or 7) with up to 24 bytes of glyphs; the rest
  // of the slot is cleared. Returns false for another slot.
  bool set_user_slot(int slot, std::string_view glyphs);
  // Puts the standard glyphs back into a slot.
  void reset_slot(int slot);

  // The standard, unchanging table (the six line styles are all the print
  // program and the table parser use).
  static const BoxStyleTable& standard();

 private:
  std::array<Slot, kSlots> slots_{};
};

}  // namespace box
