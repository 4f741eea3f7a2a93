#pragma once
// Paragraph reflow as typing, deleting and block edits call it; the callers
// decide when from the options. The reflow itself sits above the text store
// (editor/reflow) and is installed here at start; until then a reflow leaves
// the paragraph alone.

// The reflow setting; bit 1 (on at start): a typed blank and a deletion that
// reaches the right margin reflow too.
extern int reflow_setting;
constexpr int REFLOW_ON_BLANK = 0x02;
// The width of the character just removed, published to the reflow that a
// deletion starts.
extern int reflow_published_width;
// Calls of reflow so far (tests see the calls are made).
extern int reflow_calls;

struct ReflowHooks {
  int (*reflow)(int mode) = nullptr;
  void (*reflow_paragraph)() = nullptr;
  // The reflow's own start state and option handlers.
  void (*reset)() = nullptr;
};
extern ReflowHooks reflow_hooks;

// Reflows the paragraph being edited from the current line (mode 0: typing,
// 1: after a deletion). 1 when the paragraph must be left alone and the
// caller stops, else 0.
int reflow(int mode);
// Reflows the current paragraph when margins and AUTOREFLOW are on.
void reflow_paragraph();
// Raised while word wrap has reflowed during the current keystroke; the
// paragraph's shape then comes from the margins.
extern bool reflow_noted;
// True while a pop-up text window is open.
bool popup_window_open();
// True when the option REFLOWCHAR holds characters.
bool reflow_chars_set();
// Start state, and the reflow's option handlers.
void reset_reflow_hooks();
