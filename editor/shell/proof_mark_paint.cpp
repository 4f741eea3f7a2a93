/*
 * Lays the colours of the proofreading marks over text already on the screen, and takes new
 * colours from an option value. The painter walks proof_state.marks, clips a mark to its line and
 * to the window, and recolours the cells that remain. Measuring a line can move the document's
 * current line, so the painter puts it back before it returns. The option handler stores into
 * proof_state.color and repaints nothing itself.
 */
#include "editor/shell/proof_mark_paint.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/proof_marks.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/text_windows.h"

namespace {

// The length of a document line; the cursor's line (cursor_line, kept by the
// caller because seek_line moves doc.current_line) is the one in line_buffer,
// whose edits may not be stored yet.
int line_length_of(Document& doc, int line, int cursor_line) {
  if (line == cursor_line) return line_length;
  // A line that cannot be reached or has no record counts as empty, so the caller finds no cells
  // to colour for its marks.
  if (seek_line(doc, line) != 0) return 0;
  const unsigned char* record = current_record(doc);
  return record ? LineRecord::read(record).length : 0;
}

}  // namespace

void paint_proof_marks(int first, int last) {
  Document* doc = current_document;
  if (!doc || !current_window || !is_proofing_document()) return;
  const TextWindow& w = *current_window;
  const bool cursor_line_only = first < 0;
  if (cursor_line_only) first = last = doc->current_line;
  const int keep = doc->current_line;
  const int scroll = doc->left_column;
  for (const ProofMark& p : proof_state.marks) {
    // The marks have to be in ascending line order, because the first one past last ends the walk.
    if (p.line > last) break;
    if (p.line < first || p.kind == PROOF_DEAD || !proof_kind_shown(p.kind)) continue;
    if (p.column < scroll || p.column >= scroll + w.width) continue;
    // Never past the line's end, nor past the window's right edge.
    int count = std::min<int>(p.length, line_length_of(*doc, p.line, keep) - p.column);
    // With scroll 10, width 80 and a mark of 10 at column 85, the window leaves 10 + 80 - 85 = 5
    // cells; on a line of 88 bytes the step before has already cut it to 3.
    count = std::min(count, scroll + w.width - p.column);
    if (count <= 0) continue;
    const int row = w.top + (cursor_line_only ? doc->cursor_row : p.line - first);
    const int column = w.left + p.column - scroll;
    const int attribute = proof_kind_color(p.kind);
    if (is_drawing_to_display()) write_display_attributes(attribute, count, row, column);
    else fill_cell_attributes(row, column, row, column + count - 1, attribute);
  }
  // Measuring may have left doc->current_line on a marked line; without this the cursor's line
  // would have changed.
  seek_line(*doc, keep);
}

int setopt_PROOFCOLOR(OptionRow& row, int, int, int) {
  std::istringstream words(row.value);
  std::string which, fg, bg, extra;
  if (!(words >> which >> fg >> bg) || (words >> extra)) {
    error_number = ERR_BAD_COMMAND;
    set_error_detail("[set spellcolor]");
    return -1;
  }
  // "*" is black as a foreground and the text background as a background.
  const int f = fg == "*" ? 0 : colour_index(fg.data(), static_cast<int>(fg.size()));
  const int b = bg == "*" ? (color_items[0] >> 4) & 15 : colour_index(bg.data(), static_cast<int>(bg.size()));
  if (f < 0 || b < 0) return -1;
  const auto color = static_cast<std::uint8_t>(f + 16 * b);
  // Compares the first n letters and upper-cases the typed word alone, so name must be given in
  // capitals. Letters after the first n are ignored.
  auto starts = [&](const char* name, std::size_t n) {
    if (which.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::toupper(static_cast<unsigned char>(which[i])) != name[i]) return false;
    return true;
  };
  if (starts("ALL", 3)) {
    proof_state.color[PROOF_NUMBER] = proof_state.color[PROOF_ENGLISH] = proof_state.color[PROOF_CHINESE] = color;
  } else if (starts("CHINESE", 7)) {
    proof_state.color[PROOF_CHINESE] = color;
  } else if (starts("ENGLISH", 7)) {
    proof_state.color[PROOF_ENGLISH] = color;
  } else if (starts("DIGIT", 5)) {
    proof_state.color[PROOF_NUMBER] = color;
  }
  return 0;
}
