/*
 * Answers paragraph indents from the shared margin state; reflowing does nothing here.
 */
#include "editor/document/margin_hooks.h"

MarginState margin_state;

void paragraph_indents(int& first_line, int& other_lines) {
  first_line = margin_state.paragraph;
  other_lines = margin_state.left;
}

void reflow_paragraph() {}
