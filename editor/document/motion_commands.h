#pragma once
// Cursor commands beyond single steps: pages, tab stops, first non-blank,
// centring, finding blank lines, named positions and the typing mode; and
// the view commands: scrolling, window edges and word motion.
#include <string>

// The first line from the current one on that is empty (kind 0), not empty
// (1), or may take part in a paragraph (2); -1 at the end, with error 198
// when report is set.
int find_line(int kind, bool report);
// 1 when the current line may take part in a paragraph: not a LINE-rule
// line, not empty, not starting with one of "~@#%^&" or a form feed, and not
// a run of repeated characters.
int is_reflowable_line();
int is_reflowable_text(const char* text, int length);
// Stores the current place under a name, as a command that returns there.
void save_named_position(const std::string& name);
// The command saved under a name, or null.
const std::string* named_position_command(const std::string& name);
void free_saved_positions();
// Binds %FirstNonBlank and %InNormal; start-up state of tabs and positions.
void register_motion_variables();
// 1 for a word delimiter (the blank, and NUL); SEMIWORD adds punctuation.
int is_word_delimiter(int ch);
extern bool semiword;
// 1 when the two bytes at text form a full-width symbol or box character.
int is_fullwidth_symbol(const char* text);

int cmd_page_up(const char* text, int length);
int cmd_page_down(const char* text, int length);
int cmd_tab(const char* text, int length);
int cmd_backtab(const char* text, int length);
int cmd_first_nonblank(const char* text, int length);
int cmd_first_nonblankplus(const char* text, int length);
int cmd_center_line(const char* text, int length);
int cmd_find_blank_line(const char* text, int length);
int cmd_find_nonblank_line(const char* text, int length);

int cmd_scrollup(const char* text, int length);
int cmd_scrolldown(const char* text, int length);
int cmd_scrollleft(const char* text, int length);
int cmd_scrollright(const char* text, int length);
int cmd_top_edge(const char* text, int length);
int cmd_bottom_edge(const char* text, int length);
int cmd_left_edge(const char* text, int length);
int cmd_right_edge(const char* text, int length);
int cmd_begin_word(const char* text, int length);
int cmd_end_word(const char* text, int length);
int cmd_tab_word(const char* text, int length);
int cmd_backtab_word(const char* text, int length);
