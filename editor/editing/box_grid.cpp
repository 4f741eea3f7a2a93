// [box X Y M N (R)] and [box C ... R ...]: a whole grid of row and column
// lines, drawn as horizontal lines along the rows and vertical lines down
// the columns so every crossing joins.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/editing/box_commands.h"
#include "editor/boxes/box_drawing.h"
#include "editor/boxes/box_mark_hooks.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"
#include "editor/document/proof_marks.h"

namespace {

// Turns the box command's arguments into two ascending lists of positions, one of columns and one
// of lines, and draws a line at each. Parsing fills a Grid without touching the text, so a refused
// command inserts nothing. The command then makes empty lines where needed, draws the rows before
// the columns through the shared box mark override, and leaves the cursor at the top left corner.
// Margins and the busy flag are set aside only while it works. Words past the fortieth are
// ignored.
constexpr int kMaxWords = 40;

int refuse(const char* detail) {
  error_number = ERR_BAD_COMMAND;
  set_error_detail(detail);
  return -1;
}

// Digits only: a signed word such as "-3" is no number, so the list form takes it for an axis word
// and refuses it.
bool is_number(const std::string& word) {
  if (word.empty()) return false;
  for (char ch : word)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

struct Grid {
  // Zero-based positions of the lines themselves, not of the cells between them; drawing takes
  // front and back as the outer sides.
  std::vector<int> columns, rows;
  bool keep_text = false;  // R: draw over the lines that are there
};

// The list form: axis words (C, R, with "+" for increments) and numbers.
bool parse_list(const std::vector<std::string>& words, Grid& grid) {
  const Document& doc = *current_document;
  const bool chinese = is_chinese_language();
  bool rows = std::toupper(static_cast<unsigned char>(words[0][0])) == 'R';
  bool increments = words[0].size() > 1 && words[0][1] == '+';
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    if (!is_number(w)) {
      // A lone R means keep the text only as the very last word; anywhere earlier it switches to
      // rows. "C 1 11 R 1 4 R" gives columns 0 and 10, rows 0 and 3, and keep_text.
      if (letter == 'R' && w.size() == 1 && i + 1 == words.size()) {
        grid.keep_text = true;
        continue;
      }
      if (letter != (rows ? 'C' : 'R')) return false;
      rows = !rows;
      increments = w.size() > 1 && w[1] == '+';
      continue;
    }
    std::vector<int>& axis = rows ? grid.rows : grid.columns;
    const long n = std::strtol(w.c_str(), nullptr, 10);
    long position;
    if (increments) {
      // Increments need a starting point, so an empty axis begins at the cursor: "C+ 10 10" from
      // column 4 gives 4, 14 and 24.
      if (axis.empty()) axis.push_back(rows ? doc.current_line : doc.cursor_column);
      position = axis.back() + n;
    } else {
      position = n - 1;
      // Absolute positions must strictly increase, since the last one is later taken as the far
      // side.
      if (!axis.empty() && position <= axis.back()) return false;
    }
    if (position < 0 || position > LOAD_LINE_MAX_LENGTH * 16L) return false;
    // In Chinese mode every column stays an even distance from the first, so an odd one moves
    // right: 0 and 5 become 0 and 6.
    if (!rows && chinese && !axis.empty() && (position - axis.front()) % 2 != 0) ++position;
    axis.push_back(static_cast<int>(position));
  }
  return true;
}

bool parse_grid(Grid& grid) {
  const int count = argument_count();
  std::vector<std::string> words;
  for (int n = 1; n < count && n <= kMaxWords; ++n) {
    const char* w = argument_text(n);
    if (w && *w) words.emplace_back(w);
  }
  if (words.empty()) return false;
  const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0][0])));
  if (first != 'C' && first != 'R' && words.size() >= 4) {
    const Document& doc = *current_document;
    const int x = argument_number(1), y = argument_number(2), m = argument_number(3), n = argument_number(4);
    if (x <= 0 || y <= 0 || m <= 0 || n <= 0) return false;
    const int w = is_chinese_language() ? 2 : 1;
    // X cells need X + 1 lines, each step being the cell width plus the line's own width. With X 3
    // and M 4 in Chinese mode, from column 0, that is 0, 6, 12, 18.
    for (int k = 0; k <= x; ++k) grid.columns.push_back(doc.cursor_column + k * (m + w));
    for (int k = 0; k <= y; ++k) grid.rows.push_back(doc.current_line + k * (n + 1));
    grid.keep_text = words.size() >= 5 && std::toupper(static_cast<unsigned char>(words[4][0])) == 'R';
    return true;
  }
  return parse_list(words, grid);
}

// Empty lines at line n (appended past the end), each recorded for undo.
int insert_empty_lines(int n, int count) {
  Document& doc = *current_document;
  commit_current_line();
  for (int k = 0; k < count; ++k) {
    // The undo record is made before the line goes in, once per line.
    record_line_insert(n);
    clear_line_buffer();
    if (n >= doc.line_count) {
      if (append_line(doc, line_buffer, 0) != 0) return -1;
      doc.current_line = doc.line_count - 1;
    } else {
      seek_current_line(n);
      insert_current_line();
      // Only an insertion moves later lines, so the proof marks are told here and not after an
      // append.
      proof_marks_lines_inserted(&doc, n, 1);
    }
  }
  seek_current_line(n);
  load_current_line(doc);
  return 0;
}

int goto_line(int n) {
  Document& doc = *current_document;
  while (doc.current_line < n)
    if (cursor_down_one() != 0) return -1;
  while (doc.current_line > n)
    if (cursor_up_one() != 0) return -1;
  return 0;
}

}  // namespace

int cmd_box(const char*, int) {
  Document* doc = current_document;
  if (!doc) return -1;
  if (argument_count() < 2) return refuse("[box X Y M N (R)]");
  commit_current_line();
  leave_command_line();
  Grid grid;
  // Two lines each way are the least that enclose a cell.
  if (!parse_grid(grid) || grid.columns.size() < 2 || grid.rows.size() < 2) return refuse("[box]");
  if (grid.columns.back() + 2 > LOAD_LINE_MAX_LENGTH) {
    error_number = ERR_COLUMN_LIMIT;
    return -1;
  }
  const int top = grid.rows.front(), bottom = grid.rows.back();
  const int first = grid.columns.front(), last = grid.columns.back();
  // The earlier value is put back at the end, so a caller that had already set the flag keeps it.
  const bool busy = box_drawing_busy;
  box_drawing_busy = true;
  suspend_margins();
  int result = 0;
  if (!grid.keep_text || doc->line_count <= bottom) {
    // A row list may start below the text. With 10 lines and top 12, two lines are first added at
    // 10 so that the grid's own can follow at 12.
    const int missing = doc->line_count < top ? top - doc->line_count : 0;
    result = insert_empty_lines(doc->line_count < top ? doc->line_count : top, missing);
    if (result == 0) result = insert_empty_lines(top, bottom - top + 1);
  }
  for (int row : grid.rows) {
    // After a failure the remaining lines are skipped, but control still reaches the cleanup below
    // the loops.
    if (result != 0) break;
    set_box_mark_override({true, row, first, row, last + 1});
    result = cmd_draw_hline(nullptr, -2);
  }
  for (int column : grid.columns) {
    if (result != 0) break;
    set_box_mark_override({true, top, column, bottom, column});
    result = cmd_draw_hline(nullptr, -1);
  }
  // Runs on success and failure alike; otherwise the last override and the suspended margins would
  // outlast the command.
  clear_box_mark_override();
  resume_margins();
  box_drawing_busy = busy;
  if (result != 0 || error_number != 0) return -1;
  if (goto_line(top) != 0) return -1;
  goto_column(first);
  return error_number != 0 ? -1 : 0;
}
