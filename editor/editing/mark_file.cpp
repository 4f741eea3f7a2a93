// [savemark file]: the marked text written to a file, one line each.
#include <algorithm>
#include <string>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/document/block_lines.h"
#include "editor/editing/block_operations.h"
#include "editor/document/current_line.h"
#include "editor/document/document_file.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/marks.h"
#include "editor/links/command_targets.h"

// Collects the whole output in memory and writes it in one call at the end, so a missing mark or
// name is reported before any file is touched.
int cmd_savemark(const char*, int) {
  if (no_mark_set()) {
    error_number = ERR_MARK_MISSING;
    return -1;
  }
  const char* name = argument_count() >= 2 ? argument_text(1) : nullptr;
  std::string target = name ? name : "";
  if (target.empty()) {
    error_number = ERR_BAD_FILE_NAME;
    return -1;
  }
  // The lines are read from the document, so pending edits of the current line must be stored
  // there first.
  commit_current_line();
  const Mark& m = *current_mark;
  const char* end = file_options.save_without_cr ? "\n" : "\r\n";
  std::string bytes;
  for (int n = m.top_line; n <= m.bottom_line; ++n) {
    const std::string line = read_line_text(*m.document, n);
    const int len = static_cast<int>(line.size());
    // A line mark keeps these values and writes whole lines.
    int from = 0, to = len;  // [from, to)
    if (m.type == BLOCK_MARK) {
      // A character an edge of the block cuts is written whole.
      const ColumnSpan span = whole_character_columns(line, m.left_column, m.right_column);
      // A line shorter than the block gives an empty span: for columns 5 to 9 and a length of 3
      // both ends become 3, and only the line end is written.
      from = std::min(span.from, len);
      to = std::min(span.to + 1, len);
    } else if (m.type == CHAR_MARK) {
      // With left 5 and right 3 over three lines, the first is written from column 5, the second
      // whole and the third up to column 3.
      if (n == m.top_line) from = std::min(m.left_column, len);
      if (n == m.bottom_line) to = std::min(m.right_column + 1, len);
    }
    if (to > from) bytes.append(line, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    bytes += end;
  }
  if (!write_command_file("savemark", target, bytes)) {
    error_number = ERR_CANNOT_WRITE_FILE;
    return -1;
  }
  return 0;
}
