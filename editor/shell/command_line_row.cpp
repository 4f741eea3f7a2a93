/*
 * Draws the current document's command line into the cells of the message row and places the caret
 * there. A redraw copies the visible slice of the text into a blank string one row wide, lays the
 * edition's note over its right end and sends the whole row out in one call. The caret is computed
 * separately from the same left column, so both functions depend on command_left_column being
 * current.
 */
#include "editor/shell/command_line_row.h"

#include <algorithm>
#include <string>

#include "editor/command/variables.h"
#include "editor/document/document_ring.h"
#include "editor/links/edition.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/text_windows.h"

namespace {

constexpr int COMMAND_LINE_COLOUR_ITEM = 2;

// True when the byte at index i opens a two-byte character, counted from
// the start of the text.
bool lead_at(const std::string& text, int i) {
  // Walking from the start is needed because a second byte can also be 0x81 or more. In
  // "A\xA4\xA4" the walk stops at 0, 1 and 3, so index 1 is a lead and index 2 is not.
  if (i < 0 || i >= static_cast<int>(text.size())) return false;
  int at = 0;
  while (at < i) at += static_cast<unsigned char>(text[static_cast<std::size_t>(at)]) >= 0x81 ? 2 : 1;
  return at == i && static_cast<unsigned char>(text[static_cast<std::size_t>(i)]) >= 0x81;
}

// The ORNAVEL edition's note at the right end of the row: the margins
// command and the %@AsciiTYPE value.
std::string alternate_edition_note(const Document& doc) {
  std::string note;
  if (doc.margins_on && !doc.margins_command.empty()) {
    // A command stored without its opening bracket gets one, so the note reads as a bracketed
    // command either way.
    if (doc.margins_command[0] != '[') note = "[";
    note += doc.margins_command;
  }
  if (const UserVariable* v = find_user_variable("@AsciiTYPE")) {
    note += "\xA1\x69";  // 【
    note += v->type == 'S' ? v->text : std::to_string(v->number);
    note += "\xA1\x6A";  // 】
  }
  return note;
}

int row_width() {
  // A status width of 0 or less counts as not set and the window's own width is used; a negative
  // result becomes 0, which the redraw treats as nothing to show.
  const int w = status_geometry.status_width > 0 ? status_geometry.status_width : current_window->width;
  return std::max(w, 0);
}

}  // namespace

void redraw_command_line() {
  if (!current_window) return;
  const int row = status_geometry.message_row;
  const int left = current_window->left;
  const int width = row_width();
  const int attribute = color_items[COMMAND_LINE_COLOUR_ITEM] & 0xFF;
  const Document* doc = current_document;
  if (!doc || width == 0) return fill_cell_blanks(row, left, width, attribute);
  const std::string& text = doc->command_line;
  const int size = static_cast<int>(text.size());
  // The clamp keeps a left column beyond a shortened text from indexing outside it; the row is
  // then blank.
  const int c0 = std::clamp(doc->command_left_column, 0, size);
  std::string shown(static_cast<std::size_t>(width), ' ');
  // Half a character at either edge is not shown.
  const int first = c0 > 0 && lead_at(text, c0 - 1) ? 1 : 0;
  // With width 80, c0 0 and a longer text whose byte 79 is a lead, the loop ends at 79 and the
  // last cell keeps its blank.
  const int last_cut = c0 + width < size && lead_at(text, c0 + width - 1) ? 1 : 0;
  for (int c = first; c < width - last_cut && c0 + c < size; ++c) {
    const unsigned char ch = static_cast<unsigned char>(text[static_cast<std::size_t>(c0 + c)]);
    shown[static_cast<std::size_t>(c)] = ch < 0x20 ? ' ' : static_cast<char>(ch);
  }
  if (is_alternate_edition() && split_state == SPLIT_FULL) {
    const std::string note = alternate_edition_note(*doc);
    if (!note.empty() && static_cast<int>(note.size()) <= width) {
      // Counting from the start of shown works because a half character at the left edge was
      // already blanked, so shown begins on a character boundary.
      int at = width - static_cast<int>(note.size());
      // The note never starts on the second half of a shown character.
      if (at > 0 && lead_at(shown, at - 1)) shown[static_cast<std::size_t>(at - 1)] = ' ';
      shown.replace(static_cast<std::size_t>(at), note.size(), note);
    }
  }
  put_cell_field(row, left, shown.c_str(), width, attribute);
}

void place_command_line_caret_cell() {
  const Document* doc = current_document;
  if (!doc || !current_window || !cell_screen.draw_target) return;
  set_caret_cell(status_geometry.message_row,
                 current_window->left + doc->command_column - doc->command_left_column, 0);
}
