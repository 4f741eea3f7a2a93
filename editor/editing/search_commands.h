#pragma once
// The commands that start and repeat searches, the ".SEARCH" results
// document, the multi-file search, the locate and change shorthands, the
// help lookup, the bracket matchers and the screen test.
#include <string>

int cmd_search(const char* text, int length);
int cmd_find_next(const char* text, int length);
int cmd_find_prev(const char* text, int length);
int cmd_goto_found_line(const char* text, int length);
int cmd_help(const char* text, int length);
int cmd_right_bracket(const char* text, int length);
int cmd_left_bracket(const char* text, int length);
int cmd_match(const char* text, int length);

// The search driver (mode 1).
int run_search();
// The replace driver (mode 2): run_replace unless replaced.
extern int (*run_replace_hook)();
// what 0: records the current line (n finds so far); -1: the summary of n finds.
void record_search_result(int what, int n);
// Puts the cursor on the position the search reached, scrolling as from start_line.
void move_to_found(int start_line);
// Searches the files a pattern names ("name*.txt", "/S" for subfolders).
int search_files(const std::string& pattern);
// The text cut to limit bytes with "..." appended when longer; Big5 stays whole.
std::string shorten_for_message(const std::string& text, int limit);

// Carries out a locate or change command: text is what stands between "["
// and its closing "]" ("l/abc/we", "/abc/", "c/old/new/*").
void run_locate_command(const char* text, int length);

// The search dialog as the front end shows it: 1 confirmed, 0 cancelled.
// Without a front end no dialog can be shown (0).
extern int (*show_search_dialog)();
