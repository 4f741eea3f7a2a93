// The mark commands: marking to the cursor, the word and line-end shortcuts,
// the stack, re-marking a shape at the cursor and going to the corners.
#include <algorithm>
#include <cctype>
#include <string>

#include "editor/core/errors.h"
#include "editor/editing/mark_commands.h"
#include "editor/links/document_links.h"
#include "editor/command/input_events.h"
#include "editor/core/messages.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/forms/form_editing.h"
#include "editor/document/marks.h"
#include "editor/document/proof_marks.h"
#include "editor/document/typing_basics.h"
#include "editor/core/host.h"

namespace {

Mark& active() { return *current_mark; }

// The first range begins with the full-width space, 0xA140, so cmd_mark_word has to test for that
// code before it asks for a symbol.
bool is_symbol(unsigned code) { return (code >= 0xA140 && code <= 0xA2AE) || (code >= 0xF9DD && code <= 0xF9FE); }

// Joins two bytes with the lead byte high: A1 40 gives 0xA140. It reads text[i + 1], so the caller
// must make sure that byte exists. The casts stop a negative char from spoiling the code.
unsigned pair_code(const char* text, int i) {
  return (static_cast<unsigned char>(text[i]) << 8) | static_cast<unsigned char>(text[i + 1]);
}

bool word_byte(unsigned char ch) { return std::isalnum(ch) || ch == '_'; }

}  // namespace

int cmd_mark_line(const char*, int) {
  // In a form field a line mark stands for the field's lines: a block
  // across the field's columns.
  if (current_field_edge(false) >= 0 && current_document && !(current_document->flags & DOC_IN_COMMAND_LINE)) {
    mark_to_cursor(BLOCK_MARK);
    active().left_column = current_field_edge(false);
    active().right_column = current_field_edge(true);
    refresh_mark_display();
    // The flag makes cmd_remark fit the mark to the field under the cursor, and goto_mark_corner
    // go to the line without setting a column.
    active().flags |= FIELD_MARK;
    return 0;
  }
  mark_to_cursor(LINE_MARK);
  return 0;
}

int cmd_mark_block(const char*, int) {
  mark_to_cursor(BLOCK_MARK);
  return 0;
}

int cmd_mark_char(const char*, int) {
  const ActiveLine line = active_line();
  // Only starting a mark behind the text is refused. An existing mark may still be extended there,
  // and an empty line is let through.
  if (no_mark_set() && line.length > 0 && line.column >= line.length) {
    editor_host().message_box_ok("\xA4\xA3\xAF\xE0\xBC\xD0\xA5\xDC\xA6\x62\xA6\xE6\xA7\xC0", "Scrivane");  // 不能標示在行尾
    return 0;
  }
  mark_to_cursor(CHAR_MARK);
  return 0;
}

// Sets a block at the cursor, moves to the last character, marks again to stretch the block and
// returns to its first corner. The old mark is dropped first, otherwise the first call would
// stretch that one.
int cmd_mark_eol(const char*, int) {
  if (!current_document) return -1;
  cmd_unmark(nullptr, -1);
  cmd_mark_block(nullptr, -1);
  const int start = active().left_column;
  const ActiveLine line = active_line();
  if (line.length < start) {  // the cursor stood beyond the line end
    goto_mark_corner(1);
    cmd_unmark(nullptr, -1);
    return -1;
  }
  int end = line.length;
  // One character left of the line end, a Big5 character whole.
  if (end > 0) end -= end >= 2 && is_double_byte_start(line.text, end - 2, line.length) ? 2 : 1;
  // The end never falls before the start. With the cursor exactly at the line end, at column 10 of
  // 10, end is 9 and the mark stays on column 10.
  goto_column(std::max(end, start));
  cmd_mark_block(nullptr, -1);
  goto_mark_corner(1);
  return 0;
}

// Looks for the word at the cursor and marks it as a block on one line, with start and end as its
// first and last columns. Pressing the same key again adds the next word. Blanks, symbols, Chinese
// text, punctuation and plain words each have their own rule for where the word ends.
int cmd_mark_word(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  const ActiveLine line = active_line();
  const char* t = line.text;
  const int N = line.length;
  int n = line.column;
  if (n >= N) return 0;
  // Extending needs the same nonzero key twice in a row, the cursor inside a block mark and at
  // least one more column behind the mark.
  const bool extending = current_key == previous_key && current_key != 0 && active().type == BLOCK_MARK &&
                         column_in_mark(n) && active().right_column + 1 < N;
  if (extending) {
    n = active().right_column + 1;
    goto_column(n);
  } else if (!no_mark_set()) {
    cmd_unmark(nullptr, -1);
  }
  int start = -1, end = -1;
  while (n < N) {
    const unsigned char ch = static_cast<unsigned char>(t[n]);
    if (ch == ' ') {
      while (n < N && t[n] == ' ') ++n;
      // On blanks a first press only moves the cursor to the next text and marks nothing. When
      // extending, the blanks are passed over and the following word joins the mark.
      goto_column(n);
      if (!extending) return 0;
      continue;
    }
    if (ch & 0x80) {
      // A lone high byte at the line end is no character; start stays -1 and nothing is marked.
      if (n + 1 >= N) break;
      const unsigned code = pair_code(t, n);
      if (code == 0xA140) {  // full-width space
        while (n + 1 < N && pair_code(t, n) == 0xA140) n += 2;
        goto_column(n);
        if (!extending) return 0;
        continue;
      }
      if (is_symbol(code)) {
        start = n;
        if (!extending)
          while (start >= 2 && is_double_byte_start(t, start - 2, N) && is_symbol(pair_code(t, start - 2))) start -= 2;
        // Here end stands on lead bytes and moves in steps of two; the final 1 takes in the second
        // byte. Symbols at columns 4 and 6 give 4, then 6, then 7.
        end = n;
        while (end + 3 < N && (t[end + 2] & 0x80) && is_symbol(pair_code(t, end + 2))) end += 2;
        end += 1;
      } else {
        // The checker's dictionary gives the word; without it (or without a
        // word here) a Chinese word is one character.
        start = n;
        end = n + 1;
        const int k = speller_word_length(std::string(t + n, static_cast<std::size_t>(N - n)).c_str());
        if (k > 0) {
          end = std::min(n + k, N) - 1;
        } else if (n >= 2 && is_double_byte_start(t, n - 2, N) && !is_symbol(pair_code(t, n - 2))) {
          const int before = speller_word_length(std::string(t + n - 2, static_cast<std::size_t>(N - n + 2)).c_str());
          // Only a length above 2 bytes reaches the cursor's character. With n at 6 and a length
          // of 4, the word covers columns 4 to 7.
          if (before > 2) {
            start = n - 2;
            end = std::min(start + before, N) - 1;
          }
        }
      }
      break;
    }
    // A run of the same punctuation character counts as one word, such as "===". The minus sign
    // and the dot are left out because they can start a number.
    if (ch != ' ' && std::ispunct(ch) && !word_byte(ch) && !(ch == '-' || ch == '.')) {
      start = end = n;
      while (end + 1 < N && t[end + 1] == t[n]) ++end;
      break;
    }
    start = n;
    // Going back stops at a double-byte character, because its second byte may look like an ASCII
    // letter.
    if (!extending)
      while (start > 0 && word_byte(static_cast<unsigned char>(t[start - 1])) &&
             !(start >= 2 && is_double_byte_start(t, start - 2, N)))
        --start;
    // A number may hold dots: from its first digit "3.14" is marked whole, while "a.b" stops after
    // "a".
    const bool numeric = std::isdigit(static_cast<unsigned char>(t[start])) || t[start] == '-' || t[start] == '.';
    end = n;
    while (end + 1 < N) {
      const unsigned char next = static_cast<unsigned char>(t[end + 1]);
      if (word_byte(next) || (numeric && next == '.')) ++end;
      else break;
    }
    break;
  }
  // Nothing was found, for example only blanks behind a mark being extended; the mark stays as it
  // was.
  if (start < 0) return 0;
  Mark& m = active();
  // When extending, the left column and the document are kept and only the right column grows.
  if (!extending || no_mark_set()) {
    m.type = BLOCK_MARK;
    m.left_column = start;
    m.document = doc;
  }
  m.flags = 0;
  m.top_line = m.bottom_line = doc->current_line;
  m.right_column = end;
  goto_column(end);
  refresh_mark_display();
  mark_just_set = true;
  return 0;
}

int cmd_remark(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  if (no_mark_set()) {
    if (remark_copy.type == NO_MARK || !remark_copy.document) return 0;
    // The copy brings its own links with it, so the links of the bottom Mark are saved and put
    // back to keep the stack joined.
    Mark& bottom = mark_stack.bottom;
    Mark* older = bottom.older;
    Mark* newer = bottom.newer;
    bottom = remark_copy;
    bottom.older = older;
    bottom.newer = newer;
    if (current_mark != &bottom) {
      // The copy went to the bottom; an empty pushed Mark takes its shape.
      Mark* top = current_mark;
      *top = Mark{bottom.type, bottom.flags, bottom.top_line, bottom.left_column, bottom.bottom_line,
                  bottom.right_column, bottom.document, top->older, top->newer};
    }
  }
  Mark& m = active();
  // The mark still has its old place here; the second call follows once it has moved.
  refresh_mark_display();
  const int h = m.bottom_line - m.top_line, w = m.right_column - m.left_column;
  const int L = doc->current_line;
  m.document = doc;
  m.top_line = L;
  m.bottom_line = std::min(L + h, doc->line_count - 1);
  if ((m.flags & FIELD_MARK) && current_field_edge(false) >= 0) {
    m.left_column = current_field_edge(false);
    m.right_column = current_field_edge(true);
  } else {
    m.left_column = m.type == LINE_MARK ? 0 : active_line().column;
    m.right_column = std::min(m.left_column + w, LINE_BUFFER_SIZE - 1);
  }
  refresh_mark_display();
  mark_just_set = true;
  return 0;
}

// Pops until the bottom Mark, the one without an older neighbour, is current, and then clears that
// one. The loop ends only because each pop makes an older Mark current.
int cmd_clear_mark(const char*, int) {
  while (current_mark->older) cmd_pop_mark(nullptr, -1);
  return cmd_unmark(nullptr, -1);
}

int cmd_begin_mark(const char*, int) { return goto_mark_corner(1); }
int cmd_end_mark(const char*, int) { return goto_mark_corner(0); }

int goto_mark_corner(int start) {
  if (no_mark_set()) return 0;
  // A copy, so that the calls below cannot change the corners being used.
  const Mark m = active();
  // Must come before the switch, while the edited line still belongs to the current document.
  commit_current_line();
  if (m.document != current_document) {
    previous_document = current_document;
    switch_document(m.document);
  }
  Document* doc = current_document;
  if (!doc) return -1;
  leave_command_line();
  // The clamp keeps the target inside the document if the mark reaches beyond its last line.
  goto_line_in_window(std::clamp(start ? m.top_line : m.bottom_line, 0, doc->line_count - 1));
  if (m.type == LINE_MARK || (m.flags & FIELD_MARK)) {
    refetch_current_line();
  } else {
    goto_column(std::clamp(start ? m.left_column : m.right_column, 0, LINE_BUFFER_SIZE - 1));
  }
  return 0;
}
