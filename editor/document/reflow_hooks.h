#pragma once
// Paragraph reflow and paragraph headers as typing and deleting call them.
// Reflow comes with its own work; until then these change nothing, while
// the callers already decide when to call them from the options. The
// header test is real (paragraph_headers.h).
#include "editor/document/paragraph_headers.h"

// The reflow setting; bit 1 (on at start): a typed blank and a deletion that
// reaches the right margin reflow too.
extern int reflow_setting;
constexpr int REFLOW_ON_BLANK = 0x02;
// The width of the character just removed, published to the reflow that a
// deletion starts.
extern int reflow_published_width;
// Calls of reflow so far (tests see the calls are made).
extern int reflow_calls;

// Reflows the paragraph being edited from the current line (mode 0: typing,
// 1: after a deletion). 1 when the paragraph must be left alone and the
// caller stops, else 0.
int reflow(int mode);
// Reflows the current paragraph (a no-op until reflow exists).
void reflow_paragraph();
// Raised while word wrap has reflowed during the current keystroke; the
// paragraph's shape then comes from the margins.
extern bool reflow_noted;
// True while a pop-up text window is open.
bool popup_window_open();
// True when the option REFLOWCHAR holds characters.
bool reflow_chars_set();
// Start state, and the AUTOREFLOW option's handler.
void reset_reflow_hooks();
