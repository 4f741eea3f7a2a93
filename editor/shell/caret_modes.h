#pragma once
// Insert and replace mode and the caret's shape. The mode belongs to the
// current text window; the caret code says which scan rows of a cell the
// caret covers (high byte first, low byte last), in the manner of a
// text-mode cursor. The shape goes to the host, which draws the caret.
#include <cstdint>

constexpr int CARET_CODE_FULL = 269;     // rows 1 to 13
constexpr int CARET_CODE_LOW = 2829;     // rows 11 to 13
constexpr int CARET_CODE_HIDDEN = 8192;
constexpr int CARET_CODE_NONE = 0;

struct CursorShape {
  std::uint16_t first_scan = 12;
  std::int16_t last_scan = 13;
  std::uint16_t width_cells = 1;
  std::int16_t visible = 0;  // -1 hidden
  bool operator==(const CursorShape&) const = default;
};

extern int caret_code;
extern CursorShape current_cursor_shape;

// 'I' or 'R' set the window's mode (and the typing mode) and show the mode
// on the status line; 0 hides the caret, 1 shows it in the window's mode;
// anything else gives the code 0. The shape is applied at once.
void set_caret_mode(int letter);
void update_caret_shape();
// The caret code set_caret_mode gives a letter, without changing anything.
int caret_code_for(int letter);
// The current window's mode letter ('R' without a window).
char window_mode_letter();
// The typing mode follows the current window's mode letter.
void sync_replace_mode_from_window();

// Applies a shape (nothing when it is the current one): the caret's pixel
// size goes into screen_metrics, the shape to the host.
void set_cursor_shape(const CursorShape& shape);
// Forgets the current shape so that the next one is applied (after a resize).
void reset_cursor_shape();

int cmd_cursor_on(const char* text, int length);
int cmd_cursor_off(const char* text, int length);
// Starting state: code 0, shape {12, 13, 1, 0}.
void reset_caret_modes();

// [insert toggle], [insert mode], [replace mode].
int cmd_insert_toggle(const char* text, int length);
int cmd_insert_mode(const char* text, int length);
int cmd_replace_mode(const char* text, int length);
