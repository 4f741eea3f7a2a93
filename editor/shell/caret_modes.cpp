/*
 * Turns a mode letter into a caret code, the code into a shape of scan rows, and the shape into
 * pixel sizes and a call to the host. The commands at the end go through set_caret_mode, which
 * records the choice in the current window and then has the shape applied. The typing mode and the
 * window's mode letter are two copies of one state, and functions here bring them together in
 * either direction.
 */
#include "editor/shell/caret_modes.h"

#include <cstdlib>

#include "editor/core/set_options.h"
#include "editor/document/document_ring.h"
#include "editor/document/typing_basics.h"
#include "editor/core/host.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/status_row.h"
#include "editor/shell/text_windows.h"

int caret_code = CARET_CODE_NONE;
CursorShape current_cursor_shape;

int caret_code_for(int letter) {
  const bool toggled = editor_options.cursor_toggle != 0;
  switch (letter) {
    // With the toggle off, insert mode gives 269, which is 0x010D: rows 1 to 13. Replace mode
    // gives 2829, 0x0B0D: rows 11 to 13.
    case 'I': return toggled ? CARET_CODE_LOW : CARET_CODE_FULL;
    case 'R': return toggled ? CARET_CODE_FULL : CARET_CODE_LOW;
    case 0: return CARET_CODE_HIDDEN;
    default: return CARET_CODE_NONE;
  }
}

// The typing mode is the one truth: the window record follows it, so that a
// mode set by an undo or a typed escape is what the window keeps.
char window_mode_letter() {
  const char letter = replace_mode ? 'R' : 'I';
  if (current_window) current_window->mode_letter = letter;
  return letter;
}

// The opposite direction to window_mode_letter. Without a window the typing mode becomes replace.
void sync_replace_mode_from_window() { set_replace_mode(!current_window || current_window->mode_letter == 'R'); }

void set_caret_mode(int letter) {
  TextWindow* w = current_window;
  if (letter == 'I' || letter == 'R') {
    if (w) w->mode_letter = static_cast<char>(letter);
    set_replace_mode(letter == 'R');
    caret_code = caret_code_for(letter);
    const bool vertical = current_document && (current_document->flags & DOC_VERTICAL_TYPING);
    // A held text takes the place of the mode's own message. Otherwise replace shows 104 and
    // insert 106, or 105 and 107 when the document types vertically.
    show_status_message(held_mode_text != 0 ? held_mode_text : (letter == 'R' ? 104 : 106) + (vertical ? 1 : 0));
  } else if (letter == 0) {
    if (w) w->cursor_shown = 0;
    caret_code = CARET_CODE_HIDDEN;
  } else if (letter == 1) {
    if (w) w->cursor_shown = 1;
    caret_code = caret_code_for(w ? w->mode_letter : 'R');
  } else {
    caret_code = CARET_CODE_NONE;
  }
  update_caret_shape();
}

void update_caret_shape() {
  CursorShape shape;
  if (caret_code == CARET_CODE_HIDDEN) {
    // Hiding keeps the current scan rows and changes only the visibility, so hiding twice gives an
    // equal shape and the host is not called again.
    shape = current_cursor_shape;
    shape.visible = -1;
  } else {
    shape.first_scan = static_cast<std::uint16_t>((caret_code >> 8) & 0xFF);
    shape.last_scan = static_cast<std::int16_t>(caret_code & 0xFF);
    shape.width_cells = 1;
    shape.visible = 0;
  }
  set_cursor_shape(shape);
}

void set_cursor_shape(const CursorShape& shape) {
  if (shape == current_cursor_shape) return;
  if (shape.visible != -1) {
    // A shape of a few scan rows is that many pixels high at the bottom of
    // the row band; a taller one takes the whole character height.
    const int rows = std::abs(shape.last_scan - static_cast<int>(shape.first_scan)) + 1;
    // Rows 11 to 13 make 3 rows and so 3 pixels; rows 1 to 13 make 13 and take char_height.
    screen_metrics.caret_height = static_cast<std::uint16_t>(rows < 4 ? rows : screen_metrics.char_height);
    screen_metrics.caret_width = static_cast<std::uint16_t>(shape.width_cells * (screen_metrics.pair_width / 2));
  }
  current_cursor_shape = shape;
  editor_host().set_caret_shape(shape.first_scan, shape.last_scan, shape.width_cells, shape.visible);
}

// A width of 0 never equals the visible shapes update_caret_shape builds, and a hidden one differs
// in visible, so its next call reaches the host.
void reset_cursor_shape() { current_cursor_shape = CursorShape{0, 0, 0, 0}; }

int cmd_cursor_on(const char*, int) {
  set_caret_mode(1);
  return 0;
}

int cmd_cursor_off(const char*, int) {
  set_caret_mode(0);
  return 0;
}

void reset_caret_modes() {
  caret_code = CARET_CODE_NONE;
  current_cursor_shape = CursorShape{};
}

int cmd_insert_toggle(const char*, int) {
  set_caret_mode(replace_mode ? 'I' : 'R');
  return 0;
}
int cmd_insert_mode(const char*, int) {
  set_caret_mode('I');
  return 0;
}
int cmd_replace_mode(const char*, int) {
  set_caret_mode('R');
  return 0;
}
