/*
 * Turns lines between horizontal and vertical writing and blanks either the text or the grid of a
 * table. Both jobs work on the lines of the mark, the form or the whole document, narrowed by a
 * block mark's columns, and both build their lines in a BlockLines that store() then writes.
 * Turning copies the source lines out first and opens a new document named after the source; each
 * source line then fills one two-byte column there, from right to left, and box glyphs and
 * brackets are exchanged for their turned shapes. Clearing edits the current document in place
 * under one undo step.
 */
#include "editor/editing/vertical_text.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "editor/command/command_handlers.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/document/block_lines.h"
#include "editor/boxes/box_drawing.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/forms/form_editing.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/line_store.h"
#include "editor/document/marks.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"
#include "editor/core/host.h"
#include "editor/links/document_commands.h"

namespace {

// Clockwise (horizontal to vertical) and anticlockwise turns of each kind.
constexpr int kClockwise[box::kGlyphKinds] = {10, 7, 4, 1, 8, 5, 2, 9, 6, 3, 0, 0};
// Undoes the clockwise table for kinds 0 to 10: kind 1 turns clockwise to 7, and 7 turns back to 1
// here. Kinds 0 and 10 change places in both tables.
constexpr int kAnticlockwise[box::kGlyphKinds] = {10, 3, 6, 9, 2, 5, 8, 1, 4, 7, 0, 0};

// Both ends are inclusive, and the default values make an empty range with a count of 0.
struct LineRange {
  int first = 0;
  int last = -1;
  int count() const { return last - first + 1; }
};

// The answer depends on which document is current, so a caller that switches documents must ask
// before the switch.
const Mark* own_mark() {
  const Mark* m = current_mark;
  if (!m || m->type == NO_MARK || m->document != current_document) return nullptr;
  return m;
}

// The marked lines, else the lines of the form, else the whole document.
LineRange conversion_line_range() {
  Document& doc = *current_document;
  if (const Mark* m = own_mark()) {
    // The mark's ends may stand in either order and may lie past the last line. The clamp needs at
    // least one line, which both callers check first.
    const int top = std::clamp<int>(std::min(m->top_line, m->bottom_line), 0, doc.line_count - 1);
    const int bottom = std::clamp<int>(std::max(m->top_line, m->bottom_line), 0, doc.line_count - 1);
    return {top, bottom};
  }
  LineRange form;
  if (form_line_span(form.first, form.last)) return form;
  return {0, doc.line_count - 1};
}

// Byte offsets [from, to) of the span of a line: a block mark's columns
// (widened so no Big5 character is cut), else the whole line.
std::pair<int, int> conversion_column_span(const std::string& text, const Mark* m) {
  const int n = static_cast<int>(text.size());
  int from = 0;
  int to = n;
  if (m && m->type == BLOCK_MARK) {
    from = std::min<int>(m->left_column, m->right_column);
    // Mark columns are inclusive, so one is added for the open end: columns 7 and 4 give the bytes
    // [4, 8).
    to = std::min(n, std::max<int>(m->left_column, m->right_column) + 1);
    if (from > 0 && from < n && is_double_byte_start(text.data(), from - 1, n)) --from;
    if (to > 0 && to < n && is_double_byte_start(text.data(), to - 1, n)) ++to;
  }
  // A line that ends before the block's left column gives an empty span.
  if (from >= to) return {0, 0};
  return {from, to};
}

bool big5_pair_at(const std::string& text, int i) {
  return is_double_byte_start(text.data(), i, static_cast<int>(text.size())) != 0;
}

void put_at(std::string& line, int column, std::string_view bytes) {
  const std::size_t end = static_cast<std::size_t>(column) + bytes.size();
  // Pads a short line with blanks up to the column; bytes already there are overwritten, not
  // pushed right.
  if (line.size() < end) line.resize(end, ' ');
  line.replace(static_cast<std::size_t>(column), bytes.size(), bytes);
}

void finish_at_cursor(Document& doc, int line) {
  seek_line(doc, std::clamp(line, 0, doc.line_count - 1));
  load_current_line(doc);
}

bool named_result(const Document& doc, std::string_view base) {
  // The result documents are named "<base>-><source>"; the bare base name
  // counts too.
  const std::string_view name = doc.name;
  if (name == base) return true;
  // At least one character must follow the arrow, so ".HTOV->" alone does not count.
  return name.size() > base.size() + 2 && name.substr(0, base.size()) == base &&
         name.substr(base.size(), 2) == "->";
}

}  // namespace

void rotate_glyph(int direction, const char* source, char* target) {
  // The character is copied first, so one with no turned shape comes out as it went in.
  target[0] = source[0];
  target[1] = source[1];
  const std::string& from = direction == 0 ? horizontal_bracket_pairs : vertical_bracket_pairs;
  const std::string& to = direction == 0 ? vertical_bracket_pairs : horizontal_bracket_pairs;
  // The two strings run parallel, two bytes a bracket; stepping by 2 keeps a match from straddling
  // two brackets.
  for (std::size_t i = 0; i + 1 < from.size() && i + 1 < to.size(); i += 2) {
    if (from[i] == source[0] && from[i + 1] == source[1]) {
      target[0] = to[i];
      target[1] = to[i + 1];
      return;
    }
  }
  const box::BoxStyleTable& table = editor_box_styles();
  const auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(source[0]) << 8) |
                                               static_cast<unsigned char>(source[1]));
  const box::BoxGlyph g = table.classify(code, box::kLineStyles);
  if (!g.found()) return;
  // A quarter turn exchanges styles 2 and 3; every other style keeps its number.
  int style = g.style;
  if (style == 2) style = 3;
  else if (style == 3) style = 2;
  const int kind = direction == 0 ? kClockwise[g.kind] : kAnticlockwise[g.kind];
  const std::string_view glyph = table.glyph(style, kind);
  if (glyph.size() == 2) {
    target[0] = glyph[0];
    target[1] = glyph[1];
  }
}

void reverse_characters(char* text, int length) {
  // Characters are found walking forward, so a pair is never taken apart.
  std::string out(static_cast<std::size_t>(std::max(length, 0)), ' ');
  int end = length;
  for (int i = 0; i < length;) {
    const int width = i + 1 < length && is_double_byte_start(text, i, length) ? 2 : 1;
    // The output fills from its end: "A", a pair, then "B" go to bytes 3, 1-2 and 0.
    end -= width;
    std::copy_n(text + i, width, out.begin() + end);
    i += width;
  }
  std::copy(out.begin(), out.end(), text);
}

int convert_text_direction(int direction) {
  Document* source = current_document;
  if (!source || source->line_count < 1) return 0;
  commit_current_line();
  const LineRange range = conversion_line_range();
  const int n = range.count();
  // The first line handled takes the rightmost column pair: three lines go to columns 4, 2 and 0.
  int c = 2 * n - 2;
  // A Big5 character at c ends at c + 1, and no line may pass 4095 bytes:
  // 2047 lines at most.
  if (c + 2 > LOAD_LINE_MAX_LENGTH) {
    error_number = ERR_TOO_MANY_LINES_TO_TURN;
    return -1;
  }
  // Taken now: the mark belongs to the source, not to the result document.
  const Mark* mark = own_mark();
  std::vector<std::string> inputs;
  inputs.reserve(static_cast<std::size_t>(n));
  for (int i = range.first; i <= range.last; ++i) inputs.push_back(read_line_text(*source, i));
  // Going back, the top row must become the leftmost column, so the last row is handled first.
  if (direction == 1) std::reverse(inputs.begin(), inputs.end());

  const std::string name = std::string(direction == 0 ? ".HTOV" : ".VTOH") + "->" + source->name;
  Document* target = open_fresh_document(name);
  if (!target) return -1;
  commit_current_line();
  BlockLines out;
  for (const std::string& line : inputs) {
    const auto [from, to] = conversion_column_span(line, mark);
    std::string text = line.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    // The rightmost column of vertical text is its first line, so each row is read from its right
    // end.
    if (direction == 1) reverse_characters(text.data(), static_cast<int>(text.size()));
    const int size = static_cast<int>(text.size());
    int k = 0;
    // k counts cells and is the target line; it advances on every path, also through continue.
    for (int i = 0; i < size; ++k) {
      if (big5_pair_at(text, i)) {
        char turned[2];
        rotate_glyph(direction, text.data() + i, turned);
        put_at(out.at(target, k), c, std::string_view(turned, 2));
        i += 2;
        continue;
      }
      // Horizontally, "A  B" gives three lines: A, a blank, B. Going back, a narrow letter and its
      // filler blank arrive reversed as " A", and the letter alone is kept.
      if (text[static_cast<std::size_t>(i)] == ' ' && i + 1 < size && !big5_pair_at(text, i + 1) &&
          (direction == 1 || text[static_cast<std::size_t>(i + 1)] == ' ')) {
        // One cell of two columns: a blank and its neighbour count once.
        if (direction == 1) ++i;
        put_at(out.at(target, k), c, std::string_view(text.data() + i, 1));
        i += direction == 1 ? 1 : 2;
        continue;
      }
      put_at(out.at(target, k), c, std::string_view(text.data() + i, 1));
      ++i;
    }
    // Moves on even when the line gave no characters, so an empty line still keeps its blank
    // column.
    c -= 2;
  }
  const int rc = out.store();
  finish_at_cursor(*target, 0);
  cmd_top(nullptr, 0);
  editor_host().redraw_window();
  return rc;
}

int clear_text_or_grid(int grid) {
  Document* doc = current_document;
  if (!doc || doc->line_count < 1) return 0;
  // Paired with resume_auto_form() at the end; a return added in between would leave it suspended.
  suspend_auto_form();
  commit_current_line();
  // In a form everything outside the fields counts as grid.
  const bool form = (doc->flags & DOC_FORM_MODE) != 0;
  const int back = doc->current_line;
  const LineRange range = conversion_line_range();
  // The undo range has to be set and recorded before store() changes the lines.
  set_undo_range(doc, range.first, range.last, back, back);
  record_undo_step(UNDO_RANGE_CHANGED);
  const box::BoxStyleTable& table = editor_box_styles();
  BlockLines lines;
  for (int n = range.first; n <= range.last; ++n) {
    // A reference, so the blanks written below land in the line that store() writes back.
    std::string& text = lines.at(doc, n);
    const auto [from, to] = conversion_column_span(text, own_mark());
    for (int i = from; i < to;) {
      const bool pair = big5_pair_at(text, i);
      const int width = pair ? 2 : 1;
      const bool is_grid = form ? position_in_form_field(n, i) == 0
                                : table.classify_at(text, static_cast<std::size_t>(i), box_style_count()).found();
      // With grid 1 the grid cells are blanked, with 0 all others. Blanks replace bytes one for
      // one, so nothing after them shifts.
      if (is_grid == (grid == 1)) std::fill_n(text.begin() + i, std::min(width, to - i), ' ');
      i += width;
    }
  }
  const bool changed = lines.changed();
  const int rc = lines.store();
  finish_at_cursor(*doc, back);
  // The modified flag is set only when a line really changed, and not on a work document.
  if (changed && !doc->is_work_document()) doc->flags |= DOC_MODIFIED;
  editor_host().redraw_window();
  resume_auto_form();
  return rc;
}

int cmd_htov(const char*, int) {
  // Only a result of the same turn is refused; a ".VTOH" result may be turned again.
  if (current_document && named_result(*current_document, ".HTOV")) {
    error_number = ERR_ALREADY_HTOV;
    return -1;
  }
  return convert_text_direction(0);
}

int cmd_vtoh(const char*, int) {
  if (current_document && named_result(*current_document, ".VTOH")) {
    error_number = ERR_ALREADY_VTOH;
    return -1;
  }
  return convert_text_direction(1);
}

int cmd_clear_char(const char*, int) { return clear_text_or_grid(0); }
int cmd_clear_grid(const char*, int) { return clear_text_or_grid(1); }
