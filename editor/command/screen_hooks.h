#pragma once
// What the command language asks of the screen (editor/shell): typed text
// going into an open pop-up window, the pop-ups and the input-method stack
// reset after a failed macro, the status line's clock at idle, and a full
// repaint before an outside library takes over. The program's composition
// installs them at start; one left null does nothing (no pop-up is open).

struct ScreenHooks {
  int (*is_popup_open)() = nullptr;
  void (*popup_new_line)() = nullptr;
  void (*popup_put_char)(int character) = nullptr;
  void (*close_all_popup_windows)() = nullptr;
  void (*reset_input_stack)() = nullptr;
  void (*status_line_idle_tick)() = nullptr;
  void (*refresh_screen)() = nullptr;
};
extern ScreenHooks screen_hooks;
