/*
 * Holds the reflow state and passes calls to the installed functions; with none installed, reflow
 * answers 1, which stops its caller, and the other calls do nothing.
 */
#include "editor/document/reflow_hooks.h"

#include "editor/core/set_options.h"

int reflow_setting = REFLOW_ON_BLANK;
int reflow_published_width = 0;
int reflow_calls = 0;
bool reflow_noted = false;
ReflowHooks reflow_hooks;

int reflow(int mode) { return reflow_hooks.reflow ? reflow_hooks.reflow(mode) : 1; }

void reflow_paragraph() {
  if (reflow_hooks.reflow_paragraph) reflow_hooks.reflow_paragraph();
}

bool popup_window_open() { return false; }

bool reflow_chars_set() { return !editor_options.reflow_chars.empty(); }

void reset_reflow_hooks() {
  // The hooks themselves stay installed.
  if (reflow_hooks.reset) reflow_hooks.reset();
  reflow_setting = REFLOW_ON_BLANK;
  reflow_published_width = 0;
  reflow_calls = 0;
  reflow_noted = false;
}
