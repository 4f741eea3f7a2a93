#pragma once
// What the edit window does with the mouse: presses, releases, double
// clicks and moves arrive here in edit-window pixels with the button and
// modifier state (MK_ bits). The mouse itself (buttons as key codes,
// dragging marks) is not built yet: these do nothing for now.
constexpr int MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10;

void on_mouse_button_down(int x, int y, int key_state);
void on_mouse_button_up(int x, int y, int key_state);
void on_mouse_double_click(int x, int y, int key_state);
void on_mouse_move(int x, int y, int key_state);
// Forgets pressed buttons and any drag (focus lost or gained).
void clear_mouse_buttons();

// Set after a Yes/No question of the changed-on-disk check; cleared when
// the posted message 0x8004 arrives, so that the click that answered the
// box does not reach the text.
extern bool mouse_block;
constexpr unsigned WM_RELEASE_MOUSE_BLOCK = 0x8004;
void release_mouse_block();
