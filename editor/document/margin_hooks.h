#pragma once
// The margins and paragraph shape that line commands consult. Margins and
// reflow come with their own work; these are their states at start (margins
// off, no AUTOREFLOW) and stand-ins that change nothing.

struct MarginState {
  int on = 0;         // %Margins
  int left = 0;       // 0-based columns
  int right = 4095;
  int paragraph = 0;
  bool auto_reflow = false;  // the AUTOREFLOW option
};
extern MarginState margin_state;

// First-line and other-line indentation of the current paragraph.
void paragraph_indents(int& first_line, int& other_lines);
// Reflows the current paragraph (a no-op until reflow exists).
void reflow_paragraph();
