#include "editor/host/mouse_hooks.h"

bool mouse_block = false;

void on_mouse_button_down(int, int, int) {}
void on_mouse_button_up(int, int, int) {}
void on_mouse_double_click(int, int, int) {}
void on_mouse_move(int, int, int) {}
void clear_mouse_buttons() {}

void release_mouse_block() { mouse_block = false; }
