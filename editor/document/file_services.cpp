#include "editor/document/file_services.h"

FileProgressHook file_progress_hook = nullptr;

void show_file_progress(int direction, const Document& doc, std::int64_t done, std::int64_t total) {
  if (file_progress_hook) file_progress_hook(direction, doc, done, total);
}

int spaces_to_tabs(char* text, int length) {
  int out = 0;
  int column = 0;     // column of the input byte being read
  int run_start = -1; // column where the pending run of blanks began
  for (int in = 0; in < length; ++in) {
    const char ch = text[in];
    if (ch == ' ') {
      if (run_start < 0) run_start = column;
      ++column;
      if (column % 8 == 0) {
        // A run reaching a stop: two or more blanks become one TAB.
        if (column - run_start >= 2)
          text[out++] = '\t';
        else
          text[out++] = ' ';
        run_start = -1;
      }
      continue;
    }
    if (run_start >= 0) {
      for (int i = run_start; i < column; ++i) text[out++] = ' ';
      run_start = -1;
    }
    column = ch == '\t' ? (column / 8 + 1) * 8 : column + 1;
    text[out++] = ch;
  }
  if (run_start >= 0)
    for (int i = run_start; i < column; ++i) text[out++] = ' ';
  return out;
}
