#pragma once
// The line under the cursor is edited in one global buffer, not in its page:
// loaded when the cursor arrives, written back (commit_current_line) before
// anything else reads the document's lines.
#include <functional>
#include <string>
#include <string_view>

#include "editor/document/document.h"

constexpr int LINE_BUFFER_SIZE = 4096;

extern char line_buffer[LINE_BUFFER_SIZE + 1];  // the last byte is always NUL
extern int line_length;         // text bytes (%LineLen)
extern unsigned line_flags;     // low byte of the current record's flags
extern bool line_changed;       // the buffer holds changes not written back
extern bool pad_line_buffer;    // blanks (not a NUL) follow the text
extern char undelete_buffer[LINE_BUFFER_SIZE];  // the line [delete line] removed last

// Writes line_buffer back when it holds changes; nonzero when it did.
int commit_current_line();
// Flags the current document modified (never a work document) and clears
// line_changed.
void mark_document_modified();
// 1 when the document (null: the current one) has unsaved changes.
int is_document_modified(Document* doc);

// Start state: an empty padded buffer and an empty undelete buffer.
void reset_current_line_buffer();

int load_current_line(Document& doc);
void reload_current_line();
int trim_line_buffer();
void store_current_line();
void insert_current_line();
void insert_after_line(Document& doc, const char* text, int length);
void append_current_line();
void append_text_line(const char* text);
void clear_line_buffer();
char char_at_cursor();
char* cursor_char_ptr();
void step_current_line(int n);
void seek_current_line(int n);

// The line the cursor works in: the text, or the command line (flag bit 0).
struct ActiveLine {
  int column;
  char* text;
  int length;
};
ActiveLine active_line();

// The text of line n of doc; the current document's current line comes
// from line_buffer, which may hold edits not yet stored.
std::string read_line_text(Document& doc, int n);
// Hands the text of lines first..last of doc to each, in order, walking the
// pages once (read_line_text seeks from the first page for every line).
// each must not touch the text store. The document keeps its current line.
// 0, or -1 when a page cannot be read.
int for_each_line_text(Document& doc, int first, int last,
                       const std::function<void(int n, std::string_view text)>& each);

int count_leading_blanks(const char* text, int n);
int last_nonblank_index(const char* text);
int line_buffer_is_empty();
int expand_tabs(const char* src, char* dst, int n);

// Bits of check_cursor_move.
constexpr int MOVE_COMMIT = 1;
constexpr int MOVE_NOT_IN_COMMAND_LINE = 2;
constexpr int MOVE_NOT_ON_FIRST_LINE = 4;
constexpr int MOVE_NOT_ON_LAST_LINE = 8;
int check_cursor_move(int flags);

void shift_line_text(int from, int to, bool repaint);
