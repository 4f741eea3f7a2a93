/*
 * Edits the current line in a global buffer and carries it to and from the document's line
 * records. A load copies the record into the buffer, edits set line_changed, and a commit trims
 * trailing blanks, replaces the record and flags the document modified. Stepping or seeking moves
 * only the document, so a caller commits before the move and reloads after it; otherwise the
 * buffer's text could be stored over another line. Line readers take the current document's
 * current line from the buffer, as its record may be older.
 */
#include "editor/document/current_line.h"

#include <algorithm>
#include <cstring>

#include "editor/core/errors.h"
#include "editor/document/document_file.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_block.h"
#include "editor/document/line_store.h"
#include "editor/document/page_pool.h"
#include "editor/core/host.h"

char line_buffer[LINE_BUFFER_SIZE + 1];
int line_length = 0;
unsigned line_flags = 0;
bool line_changed = false;
bool pad_line_buffer = true;
char undelete_buffer[LINE_BUFFER_SIZE];

void reset_current_line_buffer() {
  std::memset(line_buffer, ' ', LINE_BUFFER_SIZE);
  line_buffer[LINE_BUFFER_SIZE] = '\0';
  std::memset(undelete_buffer, ' ', LINE_BUFFER_SIZE);
  line_length = 0;
  line_flags = 0;
  line_changed = false;
  pad_line_buffer = true;
}

// Returns -1 with the buffer untouched when there is no current record. line_changed is not reset,
// so pending edits must be committed before a load overwrites them.
int load_current_line(Document& doc) {
  const unsigned char* record = current_record(doc);
  if (!record) return -1;
  const LineRecord header = LineRecord::read(record);
  const int n = std::clamp<int>(header.length, 0, LINE_BUFFER_SIZE);
  std::memcpy(line_buffer, LineRecord::text(record), static_cast<std::size_t>(n));
  line_length = n;
  line_flags = header.flags & 0xFF;
  if (pad_line_buffer) {
    std::memset(line_buffer + n, ' ', static_cast<std::size_t>(LINE_BUFFER_SIZE - n));
  } else {
    line_buffer[n] = '\0';
  }
  line_buffer[LINE_BUFFER_SIZE] = '\0';
  return 0;
}

void reload_current_line() {
  if (!current_document) return;
  load_current_line(*current_document);
  editor_host().repaint_current_line();
}

// Measures the text again from the buffer's bytes, so a character put into the padding counts:
// with length 3 and an x at index 9 the length becomes 10. With blank_compress 2 the length stays
// and the result is 0, so callers here read line_length instead.
int trim_line_buffer() {
  if (file_options.blank_compress == 2) return 0;
  line_length = last_nonblank_index(line_buffer) + 1;
  return line_length;
}

void store_current_line() {
  if (!current_document) return;
  trim_line_buffer();
  replace_line(*current_document, line_buffer, line_length);
}

void insert_current_line() {
  if (!current_document) return;
  Document& doc = *current_document;
  trim_line_buffer();
  if (insert_line(doc, line_buffer, line_length) != 0) return;
  if (doc.non_reflow_lines != 0 && doc.current_line < doc.non_reflow_lines) {
    if (unsigned char* record = current_record(doc)) {
      LineRecord header = LineRecord::read(record);
      LineRecord::write_header(record, header.flags | LINE_NON_REFLOW, header.length);
      // The header was changed directly in the page, so an unmarked frame could lose the flag when
      // it is reused.
      mark_frame_dirty(doc.current_block->frame);
    }
    doc.non_reflow_lines += 1;
  }
}

void insert_after_line(Document& doc, const char* text, int length) {
  if (doc.current_line >= doc.line_count - 1) {
    if (append_line(doc, text, length) == 0) doc.current_line += 1;
    return;
  }
  if (next_line(doc) != 0) return;
  insert_line(doc, text, length);
}

void append_current_line() {
  if (!current_document) return;
  trim_line_buffer();
  append_line(*current_document, line_buffer, line_length);
}

void append_text_line(const char* text) {
  if (!current_document) return;
  append_line(*current_document, text, static_cast<int>(std::strlen(text)));
}

void clear_line_buffer() {
  std::memset(line_buffer, ' ', LINE_BUFFER_SIZE);
  line_buffer[LINE_BUFFER_SIZE] = '\0';
  line_length = 0;
}

char char_at_cursor() { return *cursor_char_ptr(); }

char* cursor_char_ptr() {
  if (!current_document) return line_buffer;
  return line_buffer + std::clamp(current_document->cursor_column, 0, LINE_BUFFER_SIZE);
}

void step_current_line(int n) {
  if (current_document) step_line(*current_document, n);
}

void seek_current_line(int n) {
  if (current_document) seek_line(*current_document, std::max(n, 0));
}

ActiveLine active_line() {
  Document* doc = current_document;
  if (doc && (doc->flags & DOC_IN_COMMAND_LINE)) {
    char* text = doc->command_line.data();
    int last = COMMAND_LINE_WIDTH - 1;
    while (last >= 0 && text[last] == ' ') --last;
    return {doc->command_column, text, last + 1};
  }
  return {doc ? doc->cursor_column : 0, line_buffer, line_length};
}

// Text of blanks alone counts as 0: three blanks before ab give 3, three blanks and nothing else
// give 0.
int count_leading_blanks(const char* text, int n) {
  int i = 0;
  while (i < n && text[i] == ' ') ++i;
  return i == n ? 0 : i;
}

int last_nonblank_index(const char* text) {
  int last = -1;
  for (int i = 0; i < LINE_BUFFER_SIZE && text[i] != '\0'; ++i)
    if (text[i] != ' ') last = i;
  return last;
}

int line_buffer_is_empty() { return line_length == 0 ? 1 : 0; }

int expand_tabs(const char* src, char* dst, int n) {
  int out = 0;
  for (int i = 0; i < n && out < LINE_BUFFER_SIZE; ++i) {
    const char c = src[i];
    if (c == '\r' || c == '\n') break;
    if (c == '\t') {
      // Each TAB gives at least one blank: at column 3 it fills to 8, at column 8 to 16. dst needs
      // LINE_BUFFER_SIZE bytes and gets no NUL.
      do dst[out++] = ' ';
      while (out % 8 != 0 && out < LINE_BUFFER_SIZE);
    } else {
      dst[out++] = c;
    }
  }
  return out;
}

int check_cursor_move(int flags) {
  if (!current_document) return -1;
  Document& doc = *current_document;
  // The commit comes before the checks, so edits are stored even when the move is then refused.
  if (flags & MOVE_COMMIT) commit_current_line();
  if ((flags & MOVE_NOT_IN_COMMAND_LINE) && cursor_in_command_line()) return -1;
  if ((flags & MOVE_NOT_ON_FIRST_LINE) && doc.current_line == 0) {
    error_number = ERR_FIRST_LINE;
    return -1;
  }
  if ((flags & MOVE_NOT_ON_LAST_LINE) && doc.current_line >= doc.line_count - 1) {
    error_number = ERR_LAST_LINE;
    return -1;
  }
  return 0;
}

void shift_line_text(int from, int to, bool repaint) {
  from = std::clamp(from, 0, LINE_BUFFER_SIZE);
  to = std::clamp(to, 0, LINE_BUFFER_SIZE);
  // A start beyond the text counts as its end, which keeps the byte counts below from going
  // negative.
  int end = std::max(line_length, from);
  if (to > from) {
    if (end + (to - from) > LINE_BUFFER_SIZE) {
      error_number = ERR_LINE_TOO_LONG;
      return;
    }
    std::memmove(line_buffer + to, line_buffer + from, static_cast<std::size_t>(end - from));
    std::memset(line_buffer + from, ' ', static_cast<std::size_t>(to - from));
    line_length = end + (to - from);
  } else if (to < from) {
    // With abcdef, from 4 to 2 moves ef over cd; the two bytes left at the end become blanks and
    // the length is 4.
    std::memmove(line_buffer + to, line_buffer + from, static_cast<std::size_t>(end - from));
    std::memset(line_buffer + end - (from - to), ' ', static_cast<std::size_t>(from - to));
    line_length = end - (from - to);
  }
  trim_line_buffer();
  if (repaint) editor_host().repaint_current_line();
  line_changed = true;
}

int commit_current_line() {
  if (!line_changed || !current_document) return 0;
  store_current_line();
  mark_document_modified();
  line_changed = false;
  return 1;
}

void mark_document_modified() {
  if (current_document && !current_document->is_work_document())
    current_document->flags |= DOC_MODIFIED;
  // The buffer must have been stored by now: with the flag cleared, the next commit writes
  // nothing.
  line_changed = false;
}

int is_document_modified(Document* doc) {
  if (!doc || doc == current_document) {
    if (line_changed) return 1;
    doc = current_document;
  }
  return doc && (doc->flags & DOC_MODIFIED) ? 1 : 0;
}

std::string read_line_text(Document& doc, int n) {
  if (&doc == current_document && n == doc.current_line)
    return std::string(line_buffer, static_cast<std::size_t>(line_length));
  const int keep = doc.current_line;
  std::string text;
  if (seek_line(doc, n) == 0) {
    if (const unsigned char* r = current_record(doc))
      text.assign(reinterpret_cast<const char*>(LineRecord::text(r)),
                  static_cast<std::size_t>(std::max<int>(LineRecord::read(r).length, 0)));
  }
  // Runs after a failed read too, which the caller sees as an empty string, just like an empty
  // line.
  seek_line(doc, keep);
  return text;
}

int for_each_line_text(Document& doc, int first, int last,
                       const std::function<void(int n, std::string_view text)>& each) {
  last = std::min(last, doc.line_count - 1);
  first = std::max(first, 0);
  if (first > last) return 0;
  const int keep = doc.current_line;
  // The cursor's line of the current document is the line buffer's text.
  const bool buffered = &doc == current_document;
  if (seek_line(doc, first) != 0) return -1;
  LineBlock* block = doc.current_block;
  std::uint32_t offset = static_cast<std::uint32_t>(doc.current_offset);
  int n = first;
  int rc = 0;
  for (; block && n <= last; block = block->next, offset = 0) {
    // The page stays locked while each runs, as the text handed over points into it; each must
    // copy what it keeps.
    if (lock_block_page(block) != 0) {
      rc = -1;
      break;
    }
    const unsigned char* page = frame_data(block->frame);
    while (offset < block->used && n <= last) {
      const unsigned char* record = page + offset;
      const int length = std::max<int>(LineRecord::read(record).length, 0);
      if (buffered && n == keep)
        each(n, std::string_view(line_buffer, static_cast<std::size_t>(line_length)));
      else
        each(n, std::string_view(reinterpret_cast<const char*>(LineRecord::text(record)), static_cast<std::size_t>(length)));
      // The stored record's length sets the step even for the buffered line, whose edited text may
      // be longer or shorter.
      offset += static_cast<std::uint32_t>(line_header_size + length);
      ++n;
    }
    unlock_page_frame(block->frame);
  }
  seek_line(doc, keep);
  return rc;
}
