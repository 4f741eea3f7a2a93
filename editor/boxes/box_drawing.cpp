#include "editor/boxes/box_drawing.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "editor/core/errors.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"
#include "editor/core/host.h"
#include "editor/document/proof_marks.h"

int border_style = 0;
bool box_drawing_busy = false;
bool box_right_side = false;
ConnectionPattern connection_pattern = {-1, -1, -1, -1};

namespace {

// The box glyphs around the cursor cell: above, below, left, right.
struct NeighbourGlyphs {
  box::BoxGlyph above, below, left, right;
};
NeighbourGlyphs neighbours;

// While the neighbours are looked at, the dotted and block styles count too.
bool all_styles = false;

std::string_view current_text() { return {line_buffer, static_cast<std::size_t>(std::max(line_length, 0))}; }

int classify_count() { return all_styles ? box_style_count() : box::kLineStyles; }

// The glyph at a column of the line delta lines away; the current line is
// written back first and loaded again afterwards.
box::BoxGlyph classify_other_line(int delta, int column) {
  Document& doc = *current_document;
  store_current_line();
  step_current_line(delta);
  load_current_line(doc);
  const box::BoxGlyph g = editor_box_styles().classify_at(current_text(), static_cast<std::size_t>(column), classify_count());
  step_current_line(-delta);
  load_current_line(doc);
  return g;
}

bool dotted_or_block(box::BoxGlyph g) { return g.style >= box::kFirstUserSlot; }

void classify_neighbours() {
  Document& doc = *current_document;
  all_styles = true;
  neighbours = {};
  const int w = box_cell_width(), c = doc.cursor_column;
  if (c >= w) neighbours.left = classify_box_glyph(c - w);
  if (c <= LINE_BUFFER_SIZE - 2 * w) neighbours.right = classify_box_glyph(c + w);
  if (doc.current_line > 0) neighbours.above = classify_other_line(-1, c);
  if (doc.current_line < doc.line_count - 1) neighbours.below = classify_other_line(1, c);
  // A dotted or block glyph above or below is a neighbour only when one
  // also stands beside the cell, and the other way round.
  NeighbourGlyphs& n = neighbours;
  const bool side = dotted_or_block(n.left) || dotted_or_block(n.right);
  if (dotted_or_block(n.above) && !side) n.above = {};
  if (dotted_or_block(n.below) && !side) n.below = {};
  const bool upright = dotted_or_block(n.above) || dotted_or_block(n.below);
  if (dotted_or_block(n.left) && !upright) n.left = {};
  if (dotted_or_block(n.right) && !upright) n.right = {};
  all_styles = false;
}

const box::Arms& arms_of(int kind) { return box::box_arms(kind == box::kVerticalRight ? box::kVertical : kind); }

void apply_neighbour_connections() {
  const NeighbourGlyphs& n = neighbours;
  if (n.above.found()) connection_pattern[box::kUp] = arms_of(n.above.kind)[box::kDown];
  if (n.below.found()) connection_pattern[box::kDown] = arms_of(n.below.kind)[box::kUp];
  if (n.left.found()) connection_pattern[box::kLeft] = arms_of(n.left.kind)[box::kRight];
  if (n.right.found()) connection_pattern[box::kRight] = arms_of(n.right.kind)[box::kLeft];
}

int direction_index(int d) {
  switch (d) {
    case DRAW_UP: return box::kUp;
    case DRAW_DOWN: return box::kDown;
    case DRAW_LEFT: return box::kLeft;
    case DRAW_RIGHT: return box::kRight;
    default: return -1;
  }
}

bool erasing() { return border_style >= box_style_count(); }

// The glyph of (style, kind); an erasing style takes the blank slot.
std::string_view box_glyph(int style, int kind, int& width) {
  const box::BoxStyleTable& table = editor_box_styles();
  if (style >= box_style_count() || style < 0 || style >= box::kSlots) style = box::kBlankSlot;
  width = table.glyph_width(style);
  return table.glyph(style, kind);
}

// Writes a glyph over the line at the cursor and moves past it. The line
// never passes 4095 bytes, and a Big5 character cut by the glyph on either
// side loses its other half to a blank.
int put_glyph(std::string_view glyph, int width) {
  Document* doc = current_document;
  const int c = doc->cursor_column;
  if (c + width > LOAD_LINE_MAX_LENGTH) {
    error_number = ERR_COLUMN_LIMIT;
    return -1;
  }
  record_undo_step(UNDO_LINE_CHANGE);
  char* t = line_buffer;
  int length = line_length;
  if (c > length) {
    std::memset(t + length, ' ', static_cast<std::size_t>(c - length));
    length = c;
  }
  // Both halves are judged on the line as it was: blanking one first would
  // shift how the rest of the line pairs up.
  const bool cut_before = c > 0 && is_double_byte_start(t, c - 1, length);
  const int last = c + width - 1;
  const bool cut_after = is_double_byte_start(t, last, length);
  if (cut_before) t[c - 1] = ' ';
  if (cut_after) t[last + 1] = ' ';
  std::memcpy(t + c, glyph.data(), static_cast<std::size_t>(width));
  line_length = std::max(length, c + width);
  if (is_proofing_document()) proof_marks_drop_span(-1, -1, width);
  line_changed = true;
  commit_current_line();
  line_changed = true;
  goto_column(c + width);
  editor_host().repaint_current_line();
  return 0;
}

// One line up or down on the same column: a drawn line does not drift
// sideways past a Big5 character.
int move_vertically(int direction) {
  Document* doc = current_document;
  const int c = doc->cursor_column;
  if ((direction < 0 ? cursor_up_one() : cursor_down_one()) != 0) return -1;
  goto_column(c);
  return 0;
}

void border_type_getter(SystemVariable& row) { row.number = border_style + 1; }

int border_option(OptionRow& row, int, int, int) { return setopt_BORDER(row.value.c_str()); }

}  // namespace

box::BoxStyleTable& editor_box_styles() {
  static box::BoxStyleTable table;
  return table;
}

int box_style_count() { return is_chinese_language() ? 8 : 6; }
// In English mode a two-byte style still takes two columns a cell: a
// one-column step would look for neighbours on trail bytes and never join.
int box_cell_width() {
  if (is_chinese_language()) return 2;
  const int style = border_style >= box_style_count() ? box::kBlankSlot : border_style;
  return editor_box_styles().glyph_width(style);
}

box::BoxGlyph classify_box_glyph(int column) {
  if (column < 0) return {};
  return editor_box_styles().classify_at(current_text(), static_cast<std::size_t>(column), classify_count());
}

int cursor_on_box_glyph() {
  if (!current_document) return 0;
  return classify_box_glyph(current_document->cursor_column).found() ? 1 : 0;
}

int find_box_glyph_column(box::KindSet kinds) {
  return static_cast<int>(editor_box_styles().find_kind(current_text(), kinds, classify_count()));
}

int find_bottom_right_column() { return find_box_glyph_column(box::kinds_of({box::kBottomRight})); }

int line_is_table_row() { return text_is_table_row(current_text()); }

int text_is_table_row(std::string_view t) {
  const int column = static_cast<int>(editor_box_styles().find_kind(t, box::kTableRowKinds, classify_count()));
  if (column < 0) {
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
      const auto lead = static_cast<unsigned char>(t[i]);
      if (lead < 0x80) continue;
      if (lead == 0xA1 && (t[i + 1] == '\xF4' || t[i + 1] == '\xF5')) return 1;
      ++i;
    }
    return 0;
  }
  // The hard-return mark before the first glyph: text, not a table.
  if (column >= 2 && t.substr(static_cast<std::size_t>(column) - 2, 4) == "\xA1\xF6\xA2\x7D") return 0;
  return 1;
}

int cell_border_after(std::string_view t, int from, int to) {
  const box::BoxStyleTable& styles = editor_box_styles();
  for (std::size_t i = 0; i < t.size(); i += static_cast<unsigned char>(t[i]) >= 0x80 && i + 1 < t.size() ? 2 : 1) {
    if (!styles.classify_at(t, i, box::kLineStyles).found()) continue;
    const int column = static_cast<int>(i);
    if (column > to) return column;
    if (column + 1 >= from) return -1;  // a glyph inside the span
  }
  return -1;
}

int needed_glyph_kind(int d) {
  classify_neighbours();
  apply_neighbour_connections();
  const int own = direction_index(d);
  if (own >= 0) connection_pattern[own] = erasing() ? -1 : 1;
  for (int kind = 0; kind <= box::kVertical; ++kind)
    if (box::box_arms(kind) == connection_pattern) return kind;
  if (d == DRAW_UP || d == DRAW_DOWN) return box::kVertical;
  if (d == DRAW_LEFT || d == DRAW_RIGHT) return box::kHorizontal;
  return -1;
}

int choose_joint_style(int d) {
  const int cur = border_style, n = box_style_count();
  const bool chinese = is_chinese_language();
  if (cur >= n - 2 && cur != n) return cur;  // dots, blocks: no joining
  const ConnectionPattern& p = connection_pattern;
  if (cur == n && p[0] + p[1] + p[2] + p[3] == -2) return n;  // one arm left: blank
  int v = cur, h = cur;
  const NeighbourGlyphs& nb = neighbours;
  if (d != DRAW_UP && nb.above.found() && p[box::kUp] == 1) v = nb.above.style;
  if (d != DRAW_DOWN && nb.below.found() && p[box::kDown] == 1) v = nb.below.style;
  if (d != DRAW_LEFT && nb.left.found() && p[box::kLeft] == 1) h = nb.left.style;
  if (d != DRAW_RIGHT && nb.right.found() && p[box::kRight] == 1) h = nb.right.style;
  const bool drawing = cur < n;
  if (h == 0 || h == 3 || (chinese && h == 4)) h = 0;
  else if (drawing) h = 1;
  if (v == 0 || v == 2 || (chinese && v == 4)) v = 0;
  else if (drawing) v = 1;
  const bool v_double = v != 0 && v < n;
  int result;
  if (h == 0) result = v_double ? 3 : 0;
  else if (h >= n) result = v < n ? v : n;
  else result = v_double ? 1 : 2;
  // A rounded style keeps its corners where the joint has one weight.
  if (chinese && result == cur - 4 && (result == 0 || result == 1)) result = cur;
  return result;
}

int draw_step(int d) {
  Document* doc = current_document;
  if (!doc) return -1;
  if (d == DRAW_DOWN && doc->current_line >= doc->line_count - 1) {
    commit_current_line();
    const int line = doc->current_line;
    record_line_insert(doc->line_count);
    if (append_line(*doc, "", 0) != 0) {
      cancel_undo_step();
      error_number = ERR_OUT_OF_MEMORY;
      return -1;
    }
    doc->current_line = doc->line_count - 1;
    seek_current_line(line);
    load_current_line(*doc);
    editor_host().redraw_window();
  }
  connection_pattern = {-1, -1, -1, -1};
  int kind = needed_glyph_kind(d);
  if (box_right_side && kind == box::kVertical) kind = box::kVerticalRight;
  if (kind < 0) {
    store_current_line();
    return 0;
  }
  int width = 1;
  const std::string_view glyph = box_glyph(choose_joint_style(d), kind, width);
  if (glyph.size() < static_cast<std::size_t>(width)) return 0;
  if (put_glyph(glyph, width) != 0) return -1;
  if (d != DRAW_RIGHT) {
    const int back = d == DRAW_LEFT ? 2 * width : width;
    goto_column(doc->cursor_column - back);
    if (error_number != 0) return -1;
  }
  if (d == DRAW_UP) return move_vertically(-1);
  if (d == DRAW_DOWN) return move_vertically(1);
  store_current_line();
  return 0;
}

int type_border_glyph(int kind) {
  Document* doc = current_document;
  if (!doc || kind < 0 || kind >= box::kGlyphKinds) return -1;
  int width = 1;
  const std::string_view glyph = box_glyph(border_style, kind, width);
  if (glyph.size() < static_cast<std::size_t>(width)) return -1;
  const ActiveLine a = active_line();
  const int end = replace_mode ? std::max(a.length, a.column + width) : std::max(a.length, a.column) + width;
  if (end > LOAD_LINE_MAX_LENGTH) {
    error_number = ERR_LINE_TOO_LONG;
    return -1;
  }
  const bool busy = box_drawing_busy;
  box_drawing_busy = true;
  const int result = insert_chars(glyph.data(), width);
  box_drawing_busy = busy;
  return result;
}

int setopt_BORDER(const char* value) {
  if (!value || !value[0]) return -1;
  const std::string_view v(value);
  if (v.find(' ') == std::string_view::npos) {
    // A style number: the digits 1 to 9 name the nine slots.
    if (v.size() != 1 || v[0] < '1' || v[0] > '9') return -1;
    border_style = v[0] - '1';
    return 0;
  }
  // A user set: a two-character word ending in 1 or 2, a blank, the glyphs.
  if (v.size() < 4 || v[2] != ' ' || (v[1] != '1' && v[1] != '2')) return -1;
  const int slot = box::kFirstUserSlot + (v[1] - '1');
  editor_box_styles().set_user_slot(slot, v.substr(3, box::kStyleBytes));
  return 0;
}

void reset_box_drawing() {
  border_style = 0;
  box_drawing_busy = false;
  box_right_side = false;
  editor_box_styles() = box::BoxStyleTable();
}

void register_box_drawing() {
  reset_box_drawing();
  set_option_handler("BORDER", border_option);
  set_system_variable_getter("BorderType", border_type_getter);
}
