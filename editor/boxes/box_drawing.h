#pragma once
// Line drawing with the Big5 box glyphs: the editor's style table (two
// slots of which the user may replace), the classification of the glyph at
// a column, and one drawing step that picks the glyph a cell needs from the
// glyphs around it, so lines that meet become corners, T's and crosses of
// the right weights.
#include <array>
#include <cstdint>
#include <string_view>

#include "common/box_style.h"

// The current style: a slot of the table, or box_style_count() when erasing.
extern int border_style;
// Up while any drawing command runs (form entry stays out of the way).
extern bool box_drawing_busy;
// Up while the box's right side is drawn: the vertical glyph becomes kind 11.
extern bool box_right_side;

// The editor's table; slots 6 and 7 take the user sets of [set border].
box::BoxStyleTable& editor_box_styles();
// 8 styles in Chinese message mode, 6 otherwise.
int box_style_count();
// Neighbour distance: 2 columns in Chinese mode, else 1.
int box_cell_width();

// Directions of a drawing step, as key codes.
constexpr int DRAW_NONE = 0;
constexpr int DRAW_UP = 0x4810;
constexpr int DRAW_DOWN = 0x5010;
constexpr int DRAW_LEFT = 0x4B10;
constexpr int DRAW_RIGHT = 0x4D10;

// 1 (connect that way) or -1, in the order up, down, left, right.
using ConnectionPattern = std::array<int, 4>;
extern ConnectionPattern connection_pattern;

// The glyph at a column of line_buffer, or {-1, -1}.
box::BoxGlyph classify_box_glyph(int column);
// Whether the character at the cursor is a box glyph.
int cursor_on_box_glyph();
// First column of line_buffer whose glyph has a kind in the set, or -1.
int find_box_glyph_column(box::KindSet kinds);
int find_bottom_right_column();
// Whether line_buffer is a row of a drawn table.
int line_is_table_row();
// The same for any line's text.
int text_is_table_row(std::string_view text);
// The column of the border that closes the cell holding columns from..to of
// a table row: the first line glyph right of `to`, when none stands in
// from..to; -1 when the span crosses a border or no border follows it.
int cell_border_after(std::string_view text, int from, int to);

// The kind the cell under the cursor needs for direction d (fills
// connection_pattern from the neighbours; the caller resets it first).
int needed_glyph_kind(int d);
// The style for that kind, joining line weights.
int choose_joint_style(int d);

// One cell of a line; 0, or -1 with error_number set.
int draw_step(int d);
// Types glyph kind n of the current style at the cursor.
int type_border_glyph(int kind);

// Start state: style 0, standard table, nothing busy.
void reset_box_drawing();
// Installs [set border] and %BorderType.
void register_box_drawing();

int setopt_BORDER(const char* value);
