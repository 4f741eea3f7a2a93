/*
 * Answers one query per command. cmd_query matches the first argument against a word table and
 * branches on it; the answer goes to the current document's command line, to a message or, for the
 * word counts, into a newly opened document. A query that cannot be answered sets error_number and
 * returns -1. Counting runs as a chain: the edited line is committed, a line range is chosen, and
 * each line in it adds to one DocumentStatistics, with the inside-a-table state carried from line
 * to line.
 */
#include "editor/recorder/query_commands.h"

#include <strings.h>

#include <cstring>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/command/command_table.h"
#include "editor/command/disk_space.h"
#include "editor/core/errors.h"
#include "editor/command/key_table.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/boxes/box_drawing.h"
#include "editor/editing/command_line_window.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/marks.h"
#include "editor/command/command_handlers.h"
#include "editor/document/page_pool.h"
#include "editor/core/host.h"
#include "editor/links/document_commands.h"
#include "editor/links/document_links.h"
#include "editor/xml/big5_text.h"
#include "platform/paths.h"

namespace {

constexpr int ERR_NO_COMMAND_MACRO = 56;
constexpr int ERR_NO_KEY_MACRO = 57;
constexpr int ERR_UNKNOWN_QUERY = 58;
constexpr int MSG_PAGE_MEMORY = 159;
constexpr int MSG_WORKING = 183;
constexpr std::size_t COMMAND_LINE_LIMIT = 4096;

// The position here is the QueryWord value, so both lists must keep the same order. The order also
// settles abbreviations, since the first match wins: "d" and "di" give DIR, "dis" gives DISKSPACE,
// "m" gives MARGINS and "me" gives MEMORY.
const char* const QUERY_WORDS[] = {"CHAR", "DIR", "DISKSPACE", "KEY", "CMD", "MARGINS", "MEMORY", "TABS", "WORDS", "VAR"};
enum QueryWord { Q_CHAR, Q_DIR, Q_DISKSPACE, Q_KEY, Q_CMD, Q_MARGINS, Q_MEMORY, Q_TABS, Q_WORDS, Q_VAR };

// The answer becomes the text of the window's command line, ready to edit.
void answer_on_command_line(std::string text) {
  Document* doc = current_document;
  if (!doc) return;
  text.resize(big5::safe_cut(text, COMMAND_LINE_LIMIT - 1));
  clear_command_line();
  doc->command_line.replace(0, text.size(), text);
  // The cursor goes behind the text, unless that would be outside a window scrolled to column 0.
  // With a width of 80, a 79-byte text puts it at 79 and an 80-byte text at 0.
  doc->command_column = static_cast<int>(text.size()) >= editor_host().window_width() ? 0 : static_cast<int>(text.size());
  doc->command_left_column = 0;
  editor_host().redraw_command_line();
}

std::string definition_text(const std::string& name, std::string_view macro) {
  std::string text = "def " + name + "= ";
  // The inner min keeps the unsigned subtraction from wrapping when the name alone fills the
  // limit. For a key "c-p" the prefix takes 9 bytes, which leaves up to 4086 for the macro.
  text.append(macro.substr(0, std::min(macro.size(), COMMAND_LINE_LIMIT - 1 - std::min(text.size(), COMMAND_LINE_LIMIT - 1))));
  return text;
}

const UserMacro* find_macro_named(const std::string& name) {
  for (const UserMacro* m = user_macros; m; m = m->next)
    if (platform::equals_ignore_case(m->name, name)) return m;
  return nullptr;
}

// text_length may be negative; its magnitude is the length, so -12 and 12 both give 12 bytes.
std::string_view macro_text(const UserMacro& m) {
  return std::string_view(m.text ? m.text : "", static_cast<std::size_t>(m.text_length < 0 ? -m.text_length : m.text_length));
}

int query_disk_space(const char* where) {
  std::uint64_t free_kb = 0, total_kb = 0;
  get_disk_space_kb(where, free_kb, total_kb);
  const std::string text = disk_space_text(free_kb);
  cmd_message(text.c_str(), -1);
  return 0;
}

// The lines a statistics pass reads: the marked lines of a line mark in
// this document, else all.
struct Range {
  // The defaults describe an empty range: a loop from 0 to -1 does not run.
  int first = 0, last = -1;
  bool marked = false;
};

Range statistics_range(Document& doc) {
  Range r;
  if (current_mark && current_mark->type == LINE_MARK && current_mark->document == &doc) {
    r.first = std::max(0, current_mark->top_line);
    r.last = std::min(doc.line_count - 1, current_mark->bottom_line);
    r.marked = true;
  } else {
    r.last = doc.line_count - 1;
  }
  return r;
}

// Adds one line to the running figures. in_table belongs to the caller because a table's opening
// and closing corners normally stand on different lines; resetting it per line would lose the rows
// between them.
void count_line(const std::string& line, DocumentStatistics& s, bool& in_table) {
  const box::BoxStyleTable& styles = editor_box_styles();
  if (text_is_table_row(line)) ++s.table_lines;
  bool after_word_break = true;  // the line start counts as a break
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // A high byte with nothing after it is no pair and falls through to the letter count below.
    if (c >= 0x80 && i + 1 < line.size()) {
      const box::BoxGlyph g = styles.classify_at(line, i, box::kLineStyles);
      if (g.found()) {
        ++s.frame_glyphs;
        // The state changes at the corner itself, so what follows it on the same line already
        // counts under the new state.
        if (g.kind == box::kTopLeft) in_table = true;
        else if (g.kind == box::kBottomRight) in_table = false;
      } else if (c == 0xA1 && static_cast<unsigned char>(line[i + 1]) == 0x40) {
        s.blanks += 2;  // the full-width blank
        if (in_table) s.table_blanks += 2;
      } else {
        ++s.chinese;
        if (in_table) ++s.table_chinese;
      }
      // Any double-byte character ends a word: "ab", one Chinese character and "cd" give 2 words,
      // 4 letters and 1 Chinese character.
      after_word_break = true;
      // Steps over the second byte, which in Big5 can have an ASCII value such as "\" and would
      // otherwise be counted as a letter.
      ++i;
    } else if (c == ' ') {
      ++s.blanks;
      if (in_table) ++s.table_blanks;
      after_word_break = true;
    } else {
      // Digits and punctuation count as letters too: "it's 5" gives 5 letters, 2 words and 1
      // blank.
      ++s.letters;
      if (in_table) ++s.table_letters;
      if (after_word_break) {
        ++s.words;
        if (in_table) ++s.table_words;
      }
      after_word_break = false;
    }
  }
}

std::string figure_line(const char* label, long n) { return b5(label) + std::to_string(n); }

}  // namespace

std::string char_code_text() {
  if (!current_document) return "[asc 32]";
  const int column = current_document->cursor_column;
  // Behind the end of the line the cursor stands on a blank, giving "[asc 32]", the same answer as
  // without a document.
  const unsigned char c = column < line_length ? static_cast<unsigned char>(line_buffer[column]) : ' ';
  char text[32];
  if (c >= 0x80 && column + 1 < line_length) {
    const unsigned char t = static_cast<unsigned char>(line_buffer[column + 1]);
    // Two bytes are joined high byte first and written in hex: A4 and 40 give "[asc A440]". A
    // single byte is written in decimal.
    std::snprintf(text, sizeof text, "[asc %04X]", (c << 8) | t);
  } else {
    std::snprintf(text, sizeof text, "[asc %d]", c);
  }
  return text;
}

std::string disk_space_text(unsigned long long free_kb) {
  if (free_kb > 28) return b5("尚有 ") + std::to_string(free_kb / 1024) + b5(" MB的磁碟機空間可用");
  return b5("尚有 ") + std::to_string(free_kb) + b5(" KB的磁碟機空間可用");
}

// A frame counts as 16 KB, so 100 frames give 1600.
int pool_capacity_kb() { return page_pool.frame_count * 16; }

DocumentStatistics count_document_statistics() {
  DocumentStatistics s;
  Document* doc = current_document;
  if (!doc) return s;
  // The current line is edited in a separate buffer; without this the count could read its old
  // text.
  commit_current_line();
  const Range r = statistics_range(*doc);
  s.marked = r.marked;
  s.lines = doc->line_count;
  bool in_table = false;
  long characters = 0;
  for (int n = r.first; n <= r.last; ++n) {
    const std::string line = read_line_text(*doc, n);
    count_line(line, s, in_table);
    if (r.marked) characters += static_cast<long>(big5::char_count(line));
  }
  s.size = r.marked ? characters : doc->total_bytes;
  return s;
}

int document_statistics() {
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  show_progress_text(MSG_WORKING, nullptr);
  // Counting reads through other lines, so the position is noted here, then sought and loaded
  // again before the report opens.
  const int keep = doc->current_line;
  const DocumentStatistics s = count_document_statistics();
  seek_line(*doc, keep);
  load_current_line(*doc);
  // Copied before the report is opened, because the report's first line names the document that
  // was counted.
  const std::string name = doc->name;
  if (!open_fresh_document(".WORD_COUNT")) return -1;
  const auto put = [](const std::string& line) { append_text_line(line.c_str()); };
  put(b5("檔案名稱   = ") + name);
  put(figure_line(s.marked ? "標示大小   = " : "檔案大小   = ", s.size));
  put(figure_line("行數       = ", s.lines));
  put(figure_line("中文字數   = ", s.chinese));
  put(figure_line("英數字數   = ", s.words));
  put(figure_line("英數字元數 = ", s.letters));
  put(figure_line("全半形空白 = ", s.blanks));
  if (s.table_lines > 0) {
    put("");
    put(b5("表格統計："));
    put(figure_line("  行數       = ", s.table_lines));
    put(figure_line("  表格框線   = ", s.frame_glyphs));
    put(figure_line("  中文字數   = ", s.table_chinese));
    put(figure_line("  英數字數   = ", s.table_words));
    put(figure_line("  英數字元數 = ", s.table_letters));
    put(figure_line("  全半形空白 = ", s.table_blanks));
    // Words are left out of the sum because their letters are already in it. With 100 in total and
    // 40 of them in tables, frame glyphs included, the share is 40; the test below prevents a
    // division by zero.
    const long total = s.chinese + s.letters + s.blanks + s.frame_glyphs;
    if (total != 0) {
      const long part = (s.table_chinese + s.table_letters + s.table_blanks + s.frame_glyphs) * 100 / total;
      put(b5("  佔文章比例 = ") + "%" + std::to_string(part));
    }
  }
  cmd_top(nullptr, -1);
  return 0;
}

int cmd_query(const char*, int) {
  const char* first = argument_text(1);
  const std::size_t n = first ? std::strlen(first) : 0;
  int word = -1;
  for (int i = 0; n > 0 && i < static_cast<int>(std::size(QUERY_WORDS)); ++i)
    if (n <= std::strlen(QUERY_WORDS[i]) && strncasecmp(QUERY_WORDS[i], first, n) == 0) {
      word = i;
      break;
    }
  if (word < 0) {
    error_number = ERR_UNKNOWN_QUERY;
    return -1;
  }
  switch (word) {
    case Q_CHAR:
      answer_on_command_line(char_code_text());
      return 0;
    case Q_DIR: {
      // With the error code, a folder that cannot be read gives an empty path instead of an
      // exception.
      std::error_code ec;
      std::string folder = platform::name_from_system(std::filesystem::current_path(ec).string());
      folder.resize(big5::safe_cut(folder, 65));
      if (folder.empty() || folder.back() != '/') folder += '/';
      answer_on_command_line(folder);
      return 0;
    }
    case Q_DISKSPACE: {
      const char* where = argument_text(2);
      return query_disk_space(where ? platform::name_to_system(where).c_str() : nullptr);
    }
    case Q_KEY: {
      const char* a = argument_text(2);
      const std::string name = a ? a : "";
      const int row = name.empty() ? -1 : find_key_row(name);
      // The row is tested before it is used as an index. An unknown key and a key without a macro
      // give the same error.
      if (row < 0 || !key_rows()[row].has_macro) {
        error_number = ERR_NO_KEY_MACRO;
        return -1;
      }
      answer_on_command_line(definition_text(key_rows()[row].name, key_rows()[row].macro));
      return 0;
    }
    case Q_CMD: {
      const char* a = argument_text(2);
      const std::string name = a ? a : "";
      // A name that is also a key is refused here; its definition is asked for with KEY.
      const UserMacro* m = name.empty() || find_key_row(name) >= 0 ? nullptr : find_macro_named(name);
      if (!m) {
        error_number = ERR_NO_COMMAND_MACRO;
        return -1;
      }
      answer_on_command_line(definition_text(m->name, macro_text(*m)));
      return 0;
    }
    case Q_MARGINS:
      // Margins are stored from zero and shown from one: 0, 71 and 2 give "set margins 1 72 3".
      if (margin_state.on)
        answer_on_command_line("set margins " + std::to_string(margin_state.left + 1) + " " +
                               std::to_string(margin_state.right + 1) + " " + std::to_string(margin_state.paragraph + 1));
      else
        answer_on_command_line("set margins off");
      return 0;
    case Q_MEMORY: {
      std::string text = message_file_text(MSG_PAGE_MEMORY);
      const auto at = text.find("%d");
      if (at != std::string::npos) text.replace(at, 2, std::to_string(pool_capacity_kb()));
      cmd_message(text.c_str(), -1);
      return 0;
    }
    case Q_TABS: {
      const std::string* tabs = option_value("TABS");
      answer_on_command_line("set tabs " + (tabs ? *tabs : std::string()));
      return 0;
    }
    case Q_WORDS:
      return document_statistics();
    case Q_VAR: {
      // The second word, references expanded as the command was.
      if (!current_arguments || current_arguments->count < 3) {
        set_error_detail("? VAR %" + b5("變數名"));
        error_number = ERR_BAD_COMMAND;
        return -1;
      }
      answer_on_command_line(std::string(current_arguments->words[2], static_cast<std::size_t>(current_arguments->lengths[2])));
      return 0;
    }
  }
  return 0;
}
