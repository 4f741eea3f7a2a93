#pragma once
// The mark the box commands draw over: the active Mark of the current
// document, unless a command set up its own or a test installed a source.

struct BoxMark {
  bool block = false;  // a block (column) mark, as [draw box] needs
  int top = 0, left = 0, bottom = 0, right = 0;  // 0-based lines and columns
};

using BoxMarkSource = bool (*)(BoxMark& mark);
// The active mark of the current document; false when there is none.
bool box_active_mark(BoxMark& mark);
void set_box_mark_source(BoxMarkSource source);

// A mark a command sets up for its own drawing ([box] walks its grid with
// one-line and one-column marks); it stands in for the active mark until
// cleared.
void set_box_mark_override(const BoxMark& mark);
void clear_box_mark_override();
