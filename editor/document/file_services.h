#pragma once
// Services the file code of the store calls into: progress reports and
// blank compression.
#include <cstdint>

struct Document;

// Progress of a load (direction 0) or a save (direction 1). The shell
// installs a hook that shows it on the message line; by default nothing
// is shown.
using FileProgressHook = void (*)(int direction, const Document& doc, std::int64_t done,
                                  std::int64_t total);
extern FileProgressHook file_progress_hook;
void show_file_progress(int direction, const Document& doc, std::int64_t done, std::int64_t total);

// Turns each run of two or more blanks that reaches a tab stop (a multiple
// of 8 columns) into one TAB, in place; returns the new length.
int spaces_to_tabs(char* text, int length);
