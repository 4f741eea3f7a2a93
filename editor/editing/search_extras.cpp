// [help] (a lookup in the help text), the bracket matchers and [match].
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/editing/search_commands.h"
#include "editor/search/search_state.h"
#include "editor/links/context_help.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/shell/cell_screen.h"
#include "platform/paths.h"

namespace {

constexpr const char OPENING[] = "<([{\"'\\/";
constexpr const char CLOSING[] = ">)]}\"'\\/";

bool is_lead_at(const char* text, int length, int pos) {
  int at = 0;
  while (at < pos) at += (static_cast<unsigned char>(text[at]) & 0x80) && at + 1 < length ? 2 : 1;
  return at == pos && (static_cast<unsigned char>(text[pos]) & 0x80) && pos + 1 < length;
}

// True when byte pos of the current line is the second byte of a Big5 pair.
bool is_second_byte(int pos) { return pos > 0 && is_lead_at(line_buffer, line_length, pos - 1); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int find_matching_bracket(int d, const char* own, const char* partner) {
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  const int line0 = doc->current_line, column0 = doc->cursor_column;
  auto char_at = [&](int col) -> char { return col >= 0 && col < line_length ? line_buffer[col] : ' '; };
  int col = doc->cursor_column;
  const char* at = char_at(col) ? std::strchr(own, char_at(col)) : nullptr;
  if (!at && d < 0 && col > 0) at = char_at(col - 1) ? std::strchr(own, char_at(--col)) : nullptr;
  if (!at) {
    command_results.found = 0;
    return 0;
  }
  const char o = *at, q = partner[at - own];
  int depth = -1;
  int line = line0;
  for (;;) {
    col += d;
    while (col < 0 || col >= line_length) {
      line += d;
      if (line < 0 || line >= doc->line_count) {
        seek_current_line(line0);
        load_current_line(*doc);
        doc->cursor_column = column0;
        command_results.found = 0;
        return 0;
      }
      seek_current_line(line);
      load_current_line(*doc);
      col = d > 0 ? 0 : line_length - 1;
    }
    if (is_second_byte(col)) continue;
    const char c = upper(line_buffer[col]);
    if (c == q) ++depth;
    else if (c == o) --depth;
    if (depth == 0) break;
  }
  seek_current_line(line0);
  load_current_line(*doc);
  goto_line_in_window(line);
  goto_column(col);
  command_results.found = 1;
  return 0;
}

// The blank at the end of a non-empty line stands for the character before it.
int bracket_column_fix() {
  Document* doc = current_document;
  if (doc && line_length > 0 && doc->cursor_column >= line_length) goto_column(line_length - 1);
  return 0;
}

}  // namespace

int cmd_right_bracket(const char*, int) {
  Document* doc = current_document;
  if (!doc || cursor_in_command_line()) return 0;
  bracket_column_fix();
  const char c = doc->cursor_column < line_length ? line_buffer[doc->cursor_column] : ' ';
  if (c && std::strchr("}])>", c)) return find_matching_bracket(-1, CLOSING, OPENING);
  return find_matching_bracket(1, OPENING, CLOSING);
}

int cmd_left_bracket(const char*, int) {
  Document* doc = current_document;
  if (!doc || cursor_in_command_line()) return 0;
  bracket_column_fix();
  const char c = doc->cursor_column < line_length ? line_buffer[doc->cursor_column] : ' ';
  if (c && std::strchr("{[(<", c)) return find_matching_bracket(1, OPENING, CLOSING);
  return find_matching_bracket(-1, CLOSING, OPENING);
}

int cmd_match(const char*, int length) {
  if (length < 0 || argument_count() <= 3) {
    set_error_detail("[match]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  const int row = add_clamped(argument_number(1), -1), column = add_clamped(argument_number(2), -1);
  if (row < 0 || column < 0) {
    set_error_detail("[match]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  const int from = rest_length_from_argument(3);
  const ArgumentFrame& f = *current_arguments;
  const std::string wanted(f.text + (f.text_length - from), static_cast<std::size_t>(from));
  ensure_cell_screen();
  std::string cells;
  // Only cells of the grid are read: a row or column past it compares as
  // no cells at all.
  for (int i = 0; i < 132 && static_cast<int>(cells.size()) < static_cast<int>(wanted.size()); ++i) {
    if (row >= MAX_GRID_ROWS || column + i >= MAX_GRID_COLUMNS) break;
    const unsigned char* cell = cell_address(row, column + i);
    if (!cell) break;
    cells += static_cast<char>(cell[0]);
  }
  command_results.found = cells == wanted ? 1 : 0;
  return command_results.found;
}

namespace {

// The line where the help text's entry for word begins: "[save]  ..." or
// "[save 檔名] ..." for a command, "word ..." for a variable or option
// listed alone; -1 when it has none. The word's column is left in column.
int help_entry_line(Document& doc, const std::string& word, int& column) {
  const std::string command = "[" + word;
  for (int n = 0; n < doc.line_count; ++n) {
    const std::string line = read_line_text(doc, n);
    if (line.rfind(command, 0) == 0 && line.size() > command.size() &&
        (line[command.size()] == ']' || line[command.size()] == ' ')) {
      column = 1;
      return n;
    }
    if (word[0] != '[' && line.rfind(word, 0) == 0 && line.size() > word.size() && line[word.size()] == ' ') {
      column = 0;
      return n;
    }
  }
  return -1;
}

}  // namespace

int cmd_help(const char*, int length) {
  if (length < 0 || argument_count() < 2) return run_macro("[popupmenu help.pop]");
  const SearchState saved = search_state;
  clear_search_state();
  SearchState& s = search_state;
  s.exact_case = 1;
  const ArgumentFrame& f = *current_arguments;
  s.search_string.assign(f.words[ARGUMENT_REST], static_cast<std::size_t>(f.lengths[ARGUMENT_REST]));
  s.pattern = s.search_string;
  s.pattern_length = static_cast<std::int32_t>(s.pattern.size());
  const std::filesystem::path path = help_text_file();
  int r = 0;
  if (path.empty()) {
    // Without the help text nothing can be found, and no empty document of
    // its name is made in its place.
    error_number = 54;
    r = -1;
  } else if (cmd_edit(platform::name_from_system(path.string()).c_str(), -1) == 0 && current_document &&
             error_number == 0) {
    Document& doc = *current_document;
    leave_command_line();
    // The word's own entry first; a mention of it elsewhere (the
    // introduction's examples) only when it has none.
    int entry_column = 0;
    const int entry = s.pattern_length > 0 ? help_entry_line(doc, s.search_string, entry_column) : -1;
    seek_current_line(entry >= 0 ? entry : 0);
    load_current_line(doc);
    doc.cursor_column = entry >= 0 ? entry_column : 0;
    if (entry >= 0 || (s.pattern_length > 0 && search_forward() == 0)) {
      const int col = doc.cursor_column;
      doc.cursor_row = std::min(1, doc.current_line);
      load_current_line(doc);
      editor_host().redraw_window();
      goto_column(col);
      set_pending_message(121);
    } else {
      seek_current_line(0);
      load_current_line(doc);
      goto_line_in_window(0);
      goto_column(0);
      error_number = 54;
      r = -1;
    }
  }
  search_state = saved;  // the user's own search goes on unchanged
  return r;
}
