#include "editor/editing/clipboard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <vector>

#include "editor/core/errors.h"
#include "editor/shell/prompts.h"
#include "editor/core/system_variables.h"
#include "editor/document/margins.h"
#include "editor/document/document_file.h"
#include "editor/core/set_options.h"
#include "editor/document/block_lines.h"
#include "editor/editing/block_operations.h"
#include "editor/editing/command_line_window.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/forms/form_editing.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/line_ranges.h"
#include "editor/document/line_store.h"
#include "editor/document/marks.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"
#include "editor/core/clipboard_host.h"
#include "editor/core/host.h"
#include "platform/codec.h"

PasteBuffer paste_buffer;

namespace {

constexpr int PRIVATE_HEADER = 6;

std::string slice(const std::string& line, int from, int to_exclusive) {
  from = std::clamp(from, 0, static_cast<int>(line.size()));
  to_exclusive = std::clamp(to_exclusive, from, static_cast<int>(line.size()));
  return line.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to_exclusive - from));
}

// The columns a..b of text, blank-filled past its end.
std::string columns(const std::string& text, int a, int b) {
  std::string out;
  for (int i = a; i <= b; ++i) out.push_back(i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : ' ');
  return out;
}

bool in_command_line() { return current_document && (current_document->flags & DOC_IN_COMMAND_LINE); }


// The separators a wrapped paste line may break after.
bool is_break_separator(unsigned char b) { return std::strchr(" \"/+*-().,;'?><_", b) != nullptr && b != 0; }

// Where a full paste line breaks: just after the last separator that a
// non-blank follows, or just after the last Big5 character, whichever is
// later; 0 for nowhere.
std::size_t paste_break_point(const std::string& line) {
  std::size_t point = 0;
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    if (b >= 0x80 && i + 1 < line.size()) {
      i += 2;
      point = std::max(point, i);
      continue;
    }
    if (is_break_separator(b) && i + 1 < line.size() && line[i + 1] != ' ') point = std::max(point, i + 1);
    ++i;
  }
  return point < line.size() ? point : 0;
}

// The pasted text as the lines it becomes: NUL ends it, CR or LF (not
// after CR) ends a line, TAB becomes blanks under TABEXPAND, and a line
// wider than the paste width wraps once the user agreed (asked once).
// `broken` tells whether the last line ended with a line break.
std::vector<std::string> collect_paste_lines(int kind, const std::string& text, bool from_private, bool& broken) {
  const Document* D = current_document;
  const bool command = in_command_line();
  const int W = margin_state.on ? margin_state.right : editor_options.max_paste_length;
  const int column = D ? D->cursor_column : 0;
  const bool wrapping = !command && kind != LINE_MARK && column <= W;
  const bool may_ask = !(D && (D->flags & DOC_FORM_MODE)) && (!from_private || margin_state.on);
  const int first_base = kind == BLOCK_MARK ? std::max(line_length, column) : (column >= line_length ? column : 0);
  const int other_base = kind == BLOCK_MARK ? first_base : 0;
  const int tab = std::max(1, file_options.load_tab_width);
  int limit = 0;
  bool asked = false;
  std::vector<std::string> lines(1);
  broken = false;
  bool lead_open = false;  // the last byte collected opens a Big5 character
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\0') break;
    if (ch == '\r' || ch == '\n') {
      if (ch == '\n' && i > 0 && text[i - 1] == '\r') continue;
      lines.emplace_back();
      broken = true;
      lead_open = false;
      continue;
    }
    broken = false;
    std::string& line = lines.back();
    const int base = lines.size() == 1 ? first_base : other_base;
    if (wrapping && !asked && base + static_cast<int>(line.size()) >= W) {
      asked = true;
      char question[128];
      std::snprintf(question, sizeof question, "\xA4\x40\xA6\xE6\xAA\xF8\xAB\xD7\xB6\x57\xB9\x4C %d\xA1\x41\xAC\x4F\xA7\x5F\xA6\xDB\xB0\xCA\xA7\xE9\xA6\xE6\xA1\x48", W + 1);
      if (may_ask && editor_host().ask_yes_no(question, "\xB9\xEF\xB8\xDC\xB5\xA1")) limit = W + 1;
    }
    if (ch == '\t' && file_options.tab_expand) {
      const std::size_t stop = (line.size() / static_cast<std::size_t>(tab) + 1) * static_cast<std::size_t>(tab);
      if (stop < LINE_BUFFER_SIZE) line.append(stop - line.size(), ' ');
      lead_open = false;
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(ch);
    const bool full = static_cast<int>(line.size()) >= LOAD_LINE_MAX_LENGTH ||
                      (limit > 0 && base + static_cast<int>(line.size()) + 1 > limit);
    if (full) {
      if (lead_open) {
        line.push_back(ch);  // the second byte stays with its first
        lines.emplace_back();
        lead_open = false;
        continue;
      }
      if (b < 0x80 && i + 1 < text.size() && text[i + 1] == ' ') {
        line.push_back(ch);  // the blank after it is dropped
        lines.emplace_back();
        ++i;
        continue;
      }
      const std::size_t point = b >= 0x80 ? 0 : paste_break_point(line);
      std::string carried = point > 0 ? line.substr(point) : std::string();
      if (point > 0) line.resize(point);
      lines.push_back(std::move(carried));
    }
    lines.back().push_back(ch);
    lead_open = !lead_open && b >= 0x80;
  }
  if (broken) lines.pop_back();
  return lines;
}

bool too_long(const std::string& line) {
  if (static_cast<int>(line.size()) <= LOAD_LINE_MAX_LENGTH) return false;
  error_number = ERR_LINE_TOO_LONG;
  return true;
}

int start_column(const std::string& line, int c) { return c > 0 && pair_cut_at(line, c - 1) ? c + 1 : c; }

void finish(Document* D, int L0, int C) {
  if (!D->is_work_document()) D->flags |= DOC_MODIFIED;
  go_to_line(*D, std::clamp(L0, 0, D->line_count - 1));
  load_current_line(*D);
  goto_column(C);
  editor_host().redraw_window();
}

int paste_lines(Document* D, const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (too_long(line)) return 0;
  const int L0 = D->current_line, C = D->cursor_column;
  const int n = static_cast<int>(lines.size());
  // The lines go into fresh pages linked in whole: a paste of a long text
  // costs what its pages do, not a store and a seek per line.
  const auto insert_lines = [&](int first, int at) {
    Document* carrier = new_document_record();
    if (!carrier) return false;
    {
      LineAppender appender(*carrier);
      for (int i = first; i < n; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        if (appender.append(line.data(), static_cast<int>(line.size())) != 0) {
          appender.release();
          free_document_record(carrier);
          return false;
        }
      }
    }
    record_undo_range(D, at, at + n - first - 1, UNDO_LINES_INSERTED);
    const int rc = insert_line_range(*D, at, *carrier);
    free_document_record(carrier);
    if (rc != 0) cancel_undo_step();
    return rc == 0;
  };
  if (D->line_count == 1 && (D->flags & DOC_NO_TEXT) && read_line_text(*D, 0).empty()) {
    // The lines take the place of the empty line that stands for no text:
    // everything cut and pasted back is the text it was, with no line
    // added.
    record_undo_range(D, 0, 0, UNDO_RANGE_CHANGED);
    if (put_line_text(*D, 0, lines.front()) != 0) return 0;
    if (n > 1 && !insert_lines(1, 1)) return 0;
    if (n > 1) adjust_marks_for_inserted_lines(D, 1, n - 1);
    D->flags &= ~DOC_NO_TEXT;  // an empty line pasted is a line
    finish(D, 0, C);
    return 1;
  }
  if (!insert_lines(0, L0)) return 0;
  adjust_marks_for_inserted_lines(D, L0, n);
  finish(D, L0, C);
  return 1;
}

int paste_block(Document* D, const std::vector<std::string>& rows) {
  const int L0 = D->current_line, C = D->cursor_column;
  const int n = static_cast<int>(rows.size());
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string t = L0 + i < D->line_count ? read_line_text(*D, L0 + i) : std::string();
    const int start = start_column(t, C);
    if (static_cast<int>(t.size()) < start) t.resize(static_cast<std::size_t>(start), ' ');
    t.insert(static_cast<std::size_t>(start), rows[static_cast<std::size_t>(i)]);
    if (too_long(t)) return 0;  // refused before anything changes
    out.push_back(std::move(t));
  }
  const int existing = std::min(n, D->line_count - L0);
  if (!confirm_lines_beyond_undo(*D, L0, L0 + existing - 1)) return 0;
  record_undo_range(D, L0, L0 + existing - 1, UNDO_RANGE_CHANGED);
  if (existing < n) record_undo_range(D, L0 + existing, L0 + n - 1, UNDO_LINES_INSERTED);
  for (int i = 0; i < n; ++i) {
    const std::string& t = out[static_cast<std::size_t>(i)];
    const int rc = i < existing ? put_line_text(*D, L0 + i, t) : insert_line_text(*D, L0 + i, t);
    if (rc != 0) return 0;
  }
  finish(D, L0, C);
  return 1;
}

int paste_chars(Document* D, std::vector<std::string> pieces, bool broken) {
  const int L0 = D->current_line, C = D->cursor_column;
  // The rest of the cursor line goes below; a document without text has
  // no rest, and its empty line is not kept below what was pasted.
  const bool no_text = D->line_count == 1 && (D->flags & DOC_NO_TEXT) && read_line_text(*D, 0).empty();
  if (broken && !no_text) pieces.emplace_back();
  std::string target = read_line_text(*D, L0);
  const int start = start_column(target, C);
  if (static_cast<int>(target.size()) < start) target.resize(static_cast<std::size_t>(start), ' ');
  const std::string head = target.substr(0, static_cast<std::size_t>(start));
  const std::string tail = target.substr(static_cast<std::size_t>(start));
  std::vector<std::string> out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string line = (i == 0 ? head : std::string()) + pieces[i];
    if (i + 1 == pieces.size()) line += tail;
    if (too_long(line)) return 0;  // refused whole: nothing pasted
    out.push_back(std::move(line));
  }
  const int added = static_cast<int>(out.size()) - 1;
  if (replace_line_by_lines(*D, L0, out) != 0) return 0;
  if (no_text && broken) D->flags &= ~DOC_NO_TEXT;  // a line end was pasted
  if (added > 0) adjust_marks_for_inserted_lines(D, L0 + 1, added);
  finish(D, L0, C);
  return 1;
}

// The text becomes the block: its header goes in front, in the room the
// text was made with, so a large copy is not held twice.
std::string private_block_of(int kind, std::string text) {
  std::string header(PRIVATE_HEADER, '\0');
  header[0] = static_cast<char>(kind);
  const auto n = static_cast<std::uint32_t>(text.size());
  for (int i = 0; i < 4; ++i) header[static_cast<std::size_t>(2 + i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  text.insert(0, header);
  return text;
}

// A private block's kind and text, taken out of block; false when it is
// malformed.
bool parse_private_block(std::string& block, int& kind, std::string& text) {
  if (block.size() < PRIVATE_HEADER) return false;
  kind = static_cast<unsigned char>(block[0]);
  if (kind < LINE_MARK || kind > CHAR_MARK) return false;
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(block[static_cast<std::size_t>(2 + i)])) << (8 * i);
  const std::size_t available = block.size() - PRIVATE_HEADER;
  // The block's own room becomes the text: a large paste is not held twice.
  block.resize(PRIVATE_HEADER + std::min<std::size_t>(n, available));
  block.erase(0, PRIVATE_HEADER);
  text = std::move(block);
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return true;
}

// Outside text arrives as UTF-8; characters without a Big5 form become '?'.
// It goes through the same pair as the copied text left by, so that text
// copied here and pasted back from another program keeps its bytes.
std::string outside_text() {
  std::string utf8;
  if (!clipboard_host().utf8_text(utf8)) return std::string();
  return platform::utf8_to_big5(utf8);
}

}  // namespace

std::string render_clipboard_text() {
  std::string out;
  if (no_mark_set()) return out;
  const Mark& m = *current_mark;
  Document& S = *m.document;
  if (m.type == LINE_MARK) {
    // Sized first, so that a large copy grows its text once.
    std::size_t size = 0;
    for_each_line_text(S, m.top_line, m.bottom_line, [&](int, std::string_view line) { size += line.size() + 2; });
    out.reserve(size + PRIVATE_HEADER);  // room for the clipboard block's header
  }
  for_each_line_text(S, m.top_line, m.bottom_line, [&](int n, std::string_view view) {
    if (m.type == LINE_MARK) {
      out.append(view);
      out += "\r\n";
      return;
    }
    const std::string line(view);
    const int len = static_cast<int>(line.size());
    if (m.type == BLOCK_MARK) {
      // Widened by a column where a Big5 character is cut by an edge.
      const ColumnSpan span = whole_character_columns(line, m.left_column, m.right_column);
      out += columns(line, span.from, span.to);
      if (n < m.bottom_line) out += "\r\n";
    } else {
      const int from = n == m.top_line ? m.left_column : 0;
      if (n < m.bottom_line) {
        out += slice(line, from, len) + "\r\n";
      } else {
        out += slice(line, from, m.right_column + 1);
        if (m.right_column >= len) out += "\r\n";  // the line end is marked
      }
    }
  });
  return out;
}

int clipboard_text_size() { return static_cast<int>(render_clipboard_text().size()); }

int paste_text(int kind, const std::string& text, bool from_private) {
  Document* D = current_document;
  if (!D) return 0;
  bool broken = false;
  std::vector<std::string> lines = collect_paste_lines(kind, text, from_private, broken);
  if (in_command_line()) {
    // Only the first line is typed into the command line, all of it; a
    // paste of lines replaces what the command line held.
    record_undo_step(UNDO_LINE_CHANGE);
    const std::string& first = lines.front();
    if (kind == LINE_MARK) clear_command_line();
    type_text(first.data(), static_cast<int>(first.size()), 2);
    return error_number == 0 ? 1 : 0;
  }
  commit_current_line();
  if (kind == LINE_MARK) {
    if (!broken && lines.size() == 1 && lines.front().empty()) return 1;
    return paste_lines(D, lines);
  }
  if (kind == BLOCK_MARK) return paste_block(D, lines);
  if (!broken && lines.size() == 1 && lines.front().empty()) return 1;
  return paste_chars(D, std::move(lines), broken);
}

bool read_clipboard() {
  paste_buffer = PasteBuffer{};
  std::string block;
  int kind = 0;
  std::string text;
  if (clipboard_host().private_block(block) && parse_private_block(block, kind, text)) {
    paste_buffer.kind = kind;
    paste_buffer.text = std::move(text);
    return true;
  }
  text = outside_text();
  if (text.empty()) return false;
  // Other programs end their lines with LF (the editor itself offers LF),
  // CR LF or CR: any of them makes the text lines.
  paste_buffer.kind = text.find_first_of("\r\n") != std::string::npos ? LINE_MARK : BLOCK_MARK;
  paste_buffer.text = std::move(text);
  return true;
}

int cmd_copy_clipboard(const char*, int) {
  if (no_mark_set()) return 1;
  commit_current_line();
  std::string text = render_clipboard_text();
  if (text.empty()) {
    clipboard_host().put(std::string(), std::string());
    return 1;
  }
  const std::string utf8 = platform::big5_to_utf8(text);
  clipboard_host().put(private_block_of(current_mark->type, std::move(text)), utf8);
  return 1;
}

int cmd_cut_clipboard(const char* text, int length) {
  if (no_mark_set()) return 1;
  // Asked before anything happens: a refused cut leaves the clipboard too.
  const Mark& m = *current_mark;
  if (!confirm_lines_beyond_undo(*m.document, m.top_line, m.bottom_line)) return 1;
  cmd_copy_clipboard(text, length);
  return cmd_delete_mark(text, length);
}

int cmd_paste_clipboard(const char* command, int length) {
  // In a form the text goes into the current field.
  int result = 0;
  if (run_command_in_field(cmd_paste_clipboard, command, length, 0, result)) return result;
  std::string block;
  int kind = 0;
  std::string text;
  const bool from_private = clipboard_host().private_block(block) && parse_private_block(block, kind, text);
  if (from_private) {
    // A one-row block is pasted as characters.
    if (kind == BLOCK_MARK && text.find('\r') == std::string::npos) kind = CHAR_MARK;
  } else {
    text = outside_text();
    kind = CHAR_MARK;
  }
  if (text.empty()) return 1;
  return paste_text(kind, text, from_private);
}

namespace {

void get_clipboard(SystemVariable& row) {
  read_clipboard();
  row.text = paste_buffer.text;
}

void get_clipboard_type(SystemVariable& row) {
  read_clipboard();
  static const char* const names[] = {"", "LINE", "BLOCK", "CHAR"};
  row.text = names[std::clamp(paste_buffer.kind, 0, 3)];
}

void get_is_clipboard_empty(SystemVariable& row) {
  std::string any;
  row.number = clipboard_host().private_block(any) || clipboard_host().utf8_text(any) ? 0 : 1;
}

}  // namespace

void register_clipboard_variables() {
  set_system_variable_getter("Clipboard", get_clipboard);
  set_system_variable_getter("ClipboardType", get_clipboard_type);
  set_system_variable_getter("IsClipboardEmpty", get_is_clipboard_empty);
  // c-v in a message-line field takes the clipboard's text.
  clipboard_text_hook = [](std::string& text) {
    if (!read_clipboard()) return false;
    text = paste_buffer.text;
    return true;
  };
}
