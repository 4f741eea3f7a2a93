#include "editor/document/reflow_hooks.h"

#include "editor/command/set_options.h"
#include "editor/document/margins.h"

int reflow_setting = REFLOW_ON_BLANK;
int reflow_published_width = 0;
int reflow_calls = 0;

int reflow(int) {
  ++reflow_calls;
  return 0;
}

void reflow_paragraph() {}

bool reflow_noted = false;

bool popup_window_open() { return false; }

bool reflow_chars_set() { return !editor_options.reflow_chars.empty(); }

namespace {
int setopt_AUTOREFLOW(OptionRow&, int, int, int) {
  margin_state.auto_reflow = editor_options.auto_reflow != 0;
  return 0;
}
}  // namespace

void reset_reflow_hooks() {
  set_option_handler("AUTOREFLOW", setopt_AUTOREFLOW);
  reflow_setting = REFLOW_ON_BLANK;
  reflow_published_width = 0;
  reflow_calls = 0;
  reflow_noted = false;
}
