/*
 * Finds the paragraph or marked range to reflow, lays its lines out anew and swaps them into the
 * document. cmd_reflow checks the margins, gets the first and last line from find_reflow_range and
 * hands them to rewrite_range, which calls layout_paragraph and records the undo steps. Without a
 * line mark, find_paragraph_end decides from indents and sentence ends where the text stops.
 * Margins and indents are read from margin_state, so they must be set before the rewrite.
 */
#include "editor/reflow/reflow_commands.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "editor/document/cursor_motion_commands.h"
#include "editor/document/line_commands.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/boxes/box_drawing.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/form_hooks.h"
#include "editor/document/list_documents.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/line_ranges.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/marks.h"
#include "editor/document/motion_commands.h"
#include "editor/document/paragraph_headers.h"
#include "editor/document/paragraph_shape.h"
#include "editor/document/reflow_hooks.h"
#include "editor/reflow/reflow_layout.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"

namespace {

// A line mark in the document is the range.
bool line_mark_range(Document* doc, int& first, int& last) {
  const Mark* m = current_mark;
  if (!m || m->type != LINE_MARK || m->document != doc || !doc) return false;
  // The mark is clamped to the lines that exist, and the last line is never above the first.
  first = std::clamp<int>(m->top_line, 0, doc->line_count - 1);
  last = std::clamp<int>(m->bottom_line, first, doc->line_count - 1);
  return true;
}

// Lines indented this far are display text (centred titles and the like).
constexpr int FAR_INDENT = 24;

int indent_of(const std::string& s) {
  const std::size_t i = s.find_first_not_of(' ');
  // A line of blanks only counts as indented by its full length.
  return i == std::string::npos ? static_cast<int>(s.size()) : static_cast<int>(i);
}

bool ends_in_blank_after_sentence(const std::string& s) {
  return !s.empty() && s.back() == ' ' && ends_sentence(s);
}

bool reflowable(const std::string& s) { return is_reflowable_text(s.data(), static_cast<int>(s.size())) != 0; }

bool document_named_gov(const Document& doc) {
  std::string name = doc.name;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.find(".gov") != std::string::npos;
}

}  // namespace

ReflowMarkRange reflow_mark_range = line_mark_range;

int setopt_REFLOW(char letter) {
  switch (letter) {
    // A replaces the whole mode and so clears the justify and Latin-blank bits; the other letters
    // set or clear one bit and leave the rest.
    case 'A': reflow_mode = REFLOW_ALIGNED; return 0;
    case 'C': reflow_mode &= ~REFLOW_LATIN_BLANK; return 0;
    case 'F': reflow_mode |= REFLOW_JUSTIFY; return 0;
    case 'L': reflow_mode |= REFLOW_LATIN_BLANK; return 0;
    case 'N': reflow_mode &= ~REFLOW_JUSTIFY; return 0;
    default: return -1;
  }
}

int find_paragraph_end() {
  Document* doc = current_document;
  if (!doc) return -1;
  // The lines are read back from the document below, so the line being edited must be stored
  // first.
  commit_current_line();
  int other = 0, first = 0;
  paragraph_indents(other, first, 0);
  const int start = doc->current_line;
  int previous = LINE_BUFFER_SIZE;
  for (int n = start; n < doc->line_count; ++n) {
    std::string s = read_line_text(*doc, n);
    // Blanks after a sentence's end do not make the line any longer.
    if (ends_in_blank_after_sentence(s)) s.erase(s.find_last_not_of(' ') + 1);
    const int length = static_cast<int>(s.size());
    int indent = indent_of(s);
    const bool sentence_end = ends_sentence(s);
    if (n == start && first > other && n + 2 < doc->line_count) {
      const int i1 = indent_of(read_line_text(*doc, n + 1)), i2 = indent_of(read_line_text(*doc, n + 2));
      // Two lines at the first-line indent followed by one at the other indent mean that the start
      // line is a paragraph of its own: with first 4 and other 0, indents 4, 4, 0 end it after one
      // line.
      if (indent == first && i1 == first && i2 == other) return n + 1;
    }
    if (!reflowable(s) || text_is_table_row(s)) return n;
    if (n != start && detect_paragraph_header(s.data(), length) != HEADER_NONE) return n;
    if (indent >= FAR_INDENT) return n;
    // The aligned layout sets a "(" that opens a continuation line one column in, so that extra
    // blank must not look like a new indent.
    if (n != start && indent == previous + 1 && indent < length && s[indent] == '(') indent = previous;
    if (n != start) {
      // A step back towards the first-line indent starts a new paragraph. With first 4 and other
      // 0, going from 4 to 0 gives -16 and continues, while 0 to 4 gives 16 and ends it. When both
      // indents are equal, a line at any other indent ends it.
      if (first != other ? (indent - previous) * (first - other) > 0 : indent != other) return n;
    }
    // A sentence end closes the paragraph only on a line that stops well before the margin; near
    // the margin it may just be where the text wrapped. With right 60 and a published width of 2,
    // that means 58 bytes or fewer.
    const bool short_line = length + reflow_published_width - 1 < margin_state.right;
    if (short_line && sentence_end) {
      if (short_line && n == doc->line_count - 1) return -1;
      return n + 1 < doc->line_count ? n + 1 : -1;
    }
    previous = indent;
  }
  return -1;
}

int find_reflow_range(int& first, int& last) {
  Document* doc = current_document;
  if (!doc) return -1;
  commit_current_line();
  const bool marked = reflow_mark_range(doc, first, last);
  if (!marked) {
    const int n = doc->current_line;
    // On an empty last line there is nothing to reflow, and the error number tells why.
    if (n == doc->line_count - 1 && line_length == 0) {
      error_number = ERR_LAST_LINE;
      return -1;
    }
    // A row of a drawn table is no paragraph: reflowing it would break the table.
    if (!is_reflowable_line() || line_is_table_row()) {
      const int found = find_line(2, false);
      if (found >= 0) go_to_line(*doc, found);
      return -1;
    }
    first = n;
    const int end = find_paragraph_end();
    // The end found is the line after the paragraph, so it is lowered by one. If the start line
    // itself stopped the search, end equals n and the maximum keeps the range at that one line.
    last = end == -1 ? doc->line_count - 1 : std::max(end - 1, n);
  }
  // The value 2 makes cmd_reflow rewrite even a single short line. A marked range gets it although
  // its last line is empty.
  if (last == doc->line_count - 1 && (marked || !read_line_text(*doc, last).empty())) return 2;
  return 1;
}

namespace {

// Writes the new lines after the range, then deletes the old ones; the
// number of new lines.
int rewrite_range(Document& doc, int first, int last) {
  std::vector<std::string> source;
  for (int n = first; n <= last; ++n) source.push_back(read_line_text(doc, n));
  ReflowShape shape;
  shape.first_indent = margin_state.first_indent;
  shape.other_indent = margin_state.other_indent;
  shape.right_margin = margin_state.right;
  shape.wide_headed_lines = document_named_gov(doc);
  load_break_punctuation();
  const std::vector<std::string> lines = layout_paragraph(source, shape);
  // Source lines holding only blanks lay out to nothing, and the old lines then stay as they are.
  if (lines.empty()) return 0;
  // New lines go below the old ones, so first and last stay valid until the deletion. For a range
  // 3 to 5 with two new lines, these go in at 6 and 7 and end up at 3 and 4.
  int at = last + 1;
  for (const std::string& text : lines) {
    // The undo step is recorded before the insertion and withdrawn if that fails.
    set_undo_range(&doc, at, at, at, doc.current_line);
    record_undo_step(UNDO_LINES_INSERTED);
    if (insert_line_text(doc, at, text) != 0) {
      cancel_undo_step();
      break;
    }
    adjust_marks_for_inserted_lines(&doc, at, 1);
    ++at;
  }
  const int written = at - (last + 1);
  // A line mark over the old lines is kept over the new ones.
  Mark* m = current_mark;
  // This is decided before the deletion, while the mark still has its old bounds to compare with.
  const bool keep_mark = m && m->type == LINE_MARK && m->document == &doc && m->top_line == first &&
                         m->bottom_line == last;
  go_to_line(doc, first);
  delete_line_range(doc, first, last);
  adjust_marks_for_deleted_range(&doc, first, last - first + 1);
  if (keep_mark && written > 0) {
    m->type = LINE_MARK;
    m->document = &doc;
    m->top_line = first;
    m->bottom_line = first + written - 1;
  }
  return written;
}

}  // namespace

void load_break_punctuation() {
  // With no such text in the message file the current punctuation set stays in force.
  if (const char* text = message_file_text(158)) set_fullwidth_punctuation(text);
}

int cmd_reflow(const char* text, int length) {
  if (!current_document) return 0;
  commit_current_line();
  // In form mode the current field is reflowed in its own work document.
  if (length >= 0 && (current_document->flags & DOC_FORM_MODE) && form_hooks.begin_field_edit &&
      form_hooks.begin_field_edit()) {
    // The length -2 keeps the nested call out of this branch, which needs 0 or more, yet does not
    // make it the internal form, which is exactly -1.
    const int result = cmd_reflow(text, -2);
    form_hooks.end_field_edit(0);
    return result;
  }
  Document* doc = current_document;
  // A listing's lines are entries in fixed columns, never a paragraph.
  if (is_directory_listing()) return 0;
  if (!margin_state.on) {
    error_number = ERR_MARGINS_OFF;
    return 0;
  }
  const bool internal = length == -1;
  const bool from_command_line = !internal && cursor_in_command_line();
  // The moves below must act on the document, so the command line is left first and entered again
  // at the end.
  if (from_command_line) leave_command_line();
  const int start = doc->current_line;
  int result = 0;
  int first = 0, last = 0;
  int answer = -2;
  bool go_on = true;
  if (!internal) {
    // With a line mark, confirm_margin_change is called with the cursor on the first marked line.
    // An answer of -1 puts the cursor back and skips the reflow.
    if (reflow_mark_range(doc, first, last)) go_to_line(*doc, first);
    answer = confirm_margin_change();
    if (answer == -1) {
      go_to_line(*doc, start);
      go_on = false;
    }
  }
  const int found = go_on ? find_reflow_range(first, last) : -1;
  if (found != -1) {
    const std::string only = read_line_text(*doc, first);
    // A single line is rewritten only for a reason: it reaches past the margin's last column but
    // none (right 60 needs 61 bytes), the range touches the document's end, or the margin answer
    // was 1 and its indent differs from the paragraph margin.
    const bool rewrite = first != last || static_cast<int>(only.size()) - 1 >= margin_state.right || found == 2 ||
                         (answer == 1 && indent_of(only) != margin_state.paragraph);
    if (!rewrite) {
      if (!internal && first + 1 < doc->line_count) go_to_line(*doc, first + 1);
    } else {
      const int written = rewrite_range(*doc, first, last);
      result = written >= 2 ? 1 : 0;
      if (!internal) {
        // The cursor goes on below the new lines, so repeated commands work down the document.
        const int after = first + written;
        if (after >= doc->line_count) cmd_bottom(nullptr, -1);
        else go_to_line(*doc, after);
        const int next = find_line(2, false);
        if (next >= 0) go_to_line(*doc, next);
        cmd_begin_line(nullptr, -1);
      }
      mark_document_modified();
    }
  }
  // A title is stepped over, unless it is the document's last line.
  if (!internal && detect_paragraph_header(line_buffer, line_length) == HEADER_TITLE &&
      doc->current_line + 1 < doc->line_count)
    go_to_line(*doc, doc->current_line + 1);
  if (from_command_line) enter_command_line();
  return result;
}

int cmd_force_reflow(const char*, int) {
  Document* doc = current_document;
  // Form mode, vertical typing, and margins or automatic reflow being off make this do nothing;
  // the result is 0 either way.
  if (!doc || !margin_state.on || !margin_state.auto_reflow) return 0;
  if (doc->flags & (DOC_FORM_MODE | DOC_VERTICAL_TYPING)) return 0;
  reflow(1);
  return 0;
}
