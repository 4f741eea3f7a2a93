#pragma once
// [windowpos x,y[,w,h]] and [windowpos U|L[L|R]]: moves the frame window.
// Digits first: x and y, and optionally width and height (missing ones keep
// the frame's size). U puts it at the top of the screen, L at the bottom; a
// second letter L puts it at the left, R at the right; a lone letter keeps
// the other coordinate. Any other text does nothing.
int cmd_windowpos(const char* text, int length);
