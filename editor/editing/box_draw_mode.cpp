// [draw]: a loop of keys until Esc. Arrow keys draw joined line cells
// (the key opposite to the last one only steps back), the keypad keys move
// without drawing, Ins switches between drawing and erasing, and a few
// keys draw whole lines or a frame. Each key is its own undo unit.
#include <cstring>
#include <string>

#include "editor/command/command_handlers.h"
#include "editor/core/errors.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/command/key_codes.h"
#include "editor/command/key_table.h"
#include "editor/core/messages.h"
#include "editor/command/string_builtins.h"
#include "editor/editing/box_commands.h"
#include "editor/boxes/box_drawing.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/margins.h"
#include "editor/document/marks.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"
#include "editor/shell/status_line.h"
#include "editor/shell/status_row.h"
#include "editor/shell/window_display.h"

bool draw_mode_active = false;
void (*draw_mode_toolbar_hook)(int on) = nullptr;

namespace {

constexpr int kHintDrawing = 119;
constexpr int kHintErasing = 120;
constexpr int kStatusDrawing = 129;
constexpr int kStatusErasing = 130;

// The mode on the status line and its hint on the message line, held
// while the mode runs.
void show_mode(bool erasing) {
  held_mode_text = erasing ? kStatusErasing : kStatusDrawing;
  show_status_message(held_mode_text);
  const char* text = message_file_text(erasing ? kHintErasing : kHintDrawing);
  if (!text) return;
  set_standing_hint(text, static_cast<int>(std::strlen(text)));
  restore_message_line();
}

int arrow_direction(const std::string& name) {
  if (name == "up") return DRAW_UP;
  if (name == "down") return DRAW_DOWN;
  if (name == "left") return DRAW_LEFT;
  if (name == "right") return DRAW_RIGHT;
  return DRAW_NONE;
}

bool opposite(int a, int b) {
  return (a == DRAW_UP && b == DRAW_DOWN) || (a == DRAW_DOWN && b == DRAW_UP) ||
         (a == DRAW_LEFT && b == DRAW_RIGHT) || (a == DRAW_RIGHT && b == DRAW_LEFT);
}

// One line up or down on the same column, without drawing.
void step_line(int direction) {
  const int c = current_document->cursor_column;
  if ((direction < 0 ? cursor_up_one() : cursor_down_one()) == 0) goto_column(c);
}

bool is_any(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

}  // namespace

int cmd_draw(const char*, int) {
  Document* doc = current_document;
  if (!doc) return -1;
  if (doc->flags & DOC_FORM_MODE) return cmd_beep(nullptr, -1);
  const bool busy = box_drawing_busy, replace = replace_mode;
  int saved_style = border_style;
  box_drawing_busy = true;
  commit_current_line();
  const bool in_command = leave_command_line();
  suspend_margins();
  set_replace_mode(true);
  draw_mode_active = true;
  if (draw_mode_toolbar_hook) draw_mode_toolbar_hook(0);
  const int held_before = held_mode_text;
  show_mode(false);
  int style = saved_style, last = DRAW_NONE;
  bool erasing = false;
  for (;;) {
    error_number = 0;
    raise_undo_boundary();
    // What the last key drew shows before the next is read.
    update_screen();
    const KeyCode key = read_next_key(1);
    if (key == 0) break;  // no user to press another key
    std::string name = key_name_of_code(key);
    if (name.empty() && (key & 0xFF) > ' ' && (key & 0xFF) < 0x7F) name.assign(1, static_cast<char>(key & 0xFF));
    if (is_any(name, {"esc", "c-g", "mouse-r"})) break;
    if (const int d = arrow_direction(name)) {
      if (opposite(d, last)) {
        if (d == DRAW_UP || d == DRAW_DOWN) step_line(d == DRAW_UP ? -1 : 1);
        else goto_column(doc->cursor_column + (d == DRAW_LEFT ? -2 : 2));
      } else {
        reload_current_line();
        if (draw_step(d) == 0) draw_step(DRAW_NONE);
      }
      last = d;
    } else if (is_any(name, {"p-up", "8", "p-down", "2"})) {
      step_line(name == "p-up" || name == "8" ? -1 : 1);
      last = DRAW_NONE;
    } else if (is_any(name, {"p-left", "4"})) {
      reload_current_line();
      goto_column(doc->cursor_column - 1);
      last = DRAW_NONE;
    } else if (is_any(name, {"p-right", "6"})) {
      goto_column(doc->cursor_column + char_width_at(line_buffer, doc->cursor_column));
      last = DRAW_NONE;
    } else if (is_any(name, {"home", "p-home", "7"})) {
      cmd_begin_line(nullptr, -1);
    } else if (is_any(name, {"end", "p-end", "1"})) {
      cmd_end_line(nullptr, -1);
    } else if (is_any(name, {"ins", "p-ins", "0"})) {
      erasing = !erasing;
      border_style = erasing ? box_style_count() : style;
      show_mode(erasing);
      last = DRAW_NONE;
    } else if (is_any(name, {"c-v", "v", "V"})) {
      cmd_draw_hline(nullptr, name == "c-v" ? -1 : -3);
      if (name == "c-v") cmd_unmark(nullptr, -1);
    } else if (is_any(name, {"c-h", "h", "H"})) {
      cmd_draw_hline(nullptr, name == "c-h" ? -2 : -4);
      if (name == "c-h") cmd_unmark(nullptr, -1);
    } else if (is_any(name, {"c-o", "mouse-ldr"})) {
      if (cmd_draw_box(nullptr, -1) == 0) cmd_unmark(nullptr, -1);
    } else if (is_any(name, {"c-right", "cp-right"})) {
      cmd_enlarge_hgrid(nullptr, -1);
    } else if (is_any(name, {"c-down", "cp-down"})) {
      cmd_enlarge_vgrid(nullptr, -1);
    } else if (name == "p-star") {
      // A style from the pop-up menu; it stays after the mode ends.
      run_macro("[select border]");
      error_number = 0;
      erasing = false;
      style = saved_style = border_style;
      last = DRAW_NONE;
      show_mode(false);
    } else if (name == "a-b") {
      cmd_mark_block(nullptr, -1);
    } else if (name == "a-u") {
      cmd_unmark(nullptr, -1);
    }
    // An error (a move past the first line or the last column) ends the
    // mode; what it changed is restored below all the same.
    if (error_number != 0) break;
  }
  if (error_number == 0) draw_step(DRAW_NONE);
  held_mode_text = held_before;
  drop_standing_hint();
  draw_status_line();
  set_replace_mode(replace);
  if (in_command) enter_command_line();
  resume_margins();
  draw_mode_active = false;
  if (draw_mode_toolbar_hook) draw_mode_toolbar_hook(1);
  border_style = saved_style;
  error_number = 0;
  box_drawing_busy = busy;
  return 0;
}
