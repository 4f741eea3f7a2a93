// [find next], [find prev], the search driver, the ".SEARCH" results
// document and [goto found line].
#include "editor/editing/search_commands.h"

#include <algorithm>
#include <utility>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/forms/form_editing.h"
#include "editor/document/line_store.h"
#include "editor/editing/replace_commands.h"
#include "editor/search/search_state.h"
#include "editor/document/document_hooks.h"

namespace {

int no_search_dialog() { return 0; }

// Results bookkeeping of one run of finds.
int last_recorded_line = -1;
// Finds that fell on the line recorded just before. The summary subtracts them, so it counts
// lines: five finds spread over three lines are reported as 3.
int same_line_finds = 0;

constexpr int RECORDED_LINE_LIMIT = 4087;

// Appends lines at the end of ".SEARCH", keeping its own current line.
void append_to_results(Document& results, const std::string& text) {
  const int keep = results.current_line;
  append_line(results, text.data(), static_cast<int>(text.size()));
  seek_line(results, std::clamp(keep, 0, results.line_count - 1));
}

Document* results_document() { return find_open_document(".SEARCH"); }

// The current document's line back in line_buffer after the results were written.
void reload_line_after_record() {
  if (current_document) load_current_line(*current_document);
}

}  // namespace

int (*run_replace_hook)() = run_replace;
// cmd_search calls through this pointer without a null test, so it starts out at a function that
// answers "cancelled".
int (*show_search_dialog)() = no_search_dialog;

std::string format_numbered_message(int n, const std::vector<std::string>& texts, const std::vector<long>& numbers);

// The limit covers the kept text only; with the dots the result may be three bytes longer, so 43
// for a limit of 40.
std::string shorten_for_message(const std::string& text, int limit) {
  if (static_cast<int>(text.size()) <= limit) return text;
  return text.substr(0, big5::safe_cut(text, static_cast<std::size_t>(limit))) + "...";
}

// Fills the %s and %d fields of a message text in order. The message texts
// are our own, but a text is never used as a printf format.
std::string format_numbered_message(int n, const std::vector<std::string>& texts, const std::vector<long>& numbers) {
  const char* pattern = message_file_text(n);
  std::string out;
  std::size_t next_text = 0, next_number = 0;
  for (const char* p = pattern ? pattern : ""; *p; ++p) {
    // Only %s, %d and %ld are fields; any other percent sign is copied as it stands. A field with
    // no value left in its list yields nothing.
    if (*p == '%' && (p[1] == 's' || p[1] == 'd' || (p[1] == 'l' && p[2] == 'd'))) {
      if (p[1] == 's') {
        if (next_text < texts.size()) out += texts[next_text++];
      } else {
        if (next_number < numbers.size()) out += std::to_string(numbers[next_number++]);
        // %ld is one character longer than the other fields: this step, the one below and the
        // loop's own together pass all three.
        if (p[1] == 'l') ++p;
      }
      ++p;
      continue;
    }
    out += *p;
  }
  return out;
}

void record_line_in_results(int line_number, const char* text, int length) {
  // Only the previous recorded line is compared, which is enough because a run walks in one
  // direction and finds on one line follow each other.
  if (line_number == last_recorded_line) {
    ++same_line_finds;
    return;
  }
  last_recorded_line = line_number;
  Document* results = results_document();
  if (!results) return;
  length = std::min(length, RECORDED_LINE_LIMIT);
  while (length > 0 && text[length - 1] == ' ') --length;
  std::string line = std::to_string(line_number + 1) + ":";
  line.append(text, static_cast<std::size_t>(std::max(length, 0)));
  append_to_results(*results, line);
}

void record_summary_in_results(const std::string& name, int n) {
  if (Document* results = results_document()) {
    // cmd_goto_found_line takes this line apart again: the name ends at " : found", and the
    // searched text starts two characters after the ">". Changing the wording here means changing
    // it there.
    std::string summary = name + " : found " + std::to_string(n - same_line_finds);
    summary += '\x02';
    summary += "=> " + search_state.search_string;
    append_to_results(*results, summary);
    append_to_results(*results, "");
  }
  // Reset even when no results document is open, so the next run does not take its first find for
  // a repeat. No line has the number -1.
  last_recorded_line = -1;
  same_line_finds = 0;
}

void open_results_document() {
  if (!results_document()) load_named_document(".SEARCH");
}

void record_search_result(int what, int n) {
  if (!(search_state.result_flags & RESULT_RECORD) || !current_document) return;
  Document& doc = *current_document;
  // Recording into the document being searched would feed the search its
  // own results without end.
  if (&doc == results_document()) return;
  if (what == 0) {
    // Callers pass the count before raising it, so 0 marks the first find, and only that one opens
    // the document. A run without finds therefore writes a summary only if the document is already
    // open.
    if (n == 0) open_results_document();
    record_line_in_results(doc.current_line, line_buffer, line_length);
  } else {
    record_summary_in_results(doc.name, n);
  }
  reload_line_after_record();
}

void move_to_found(int start_line) {
  Document* doc = current_document;
  if (!doc) return;
  const int found_line = doc->current_line, found_column = doc->cursor_column;
  // The search has moved the current line without the window following. Going back to the start
  // line first lets goto_line_in_window make the move from where the user was.
  seek_current_line(start_line);
  leave_form_mode_quietly();
  goto_line_in_window(found_line);
  goto_column(found_column);
}

// Needs a current document, which cmd_find_next checks, and the pattern fields it prepares. It
// returns 0 whether or not something was found; the outcome is in command_results.found and
// search_state.count.
int run_search() {
  SearchState& s = search_state;
  Document& doc = *current_document;
  s.count = 0;
  const int start_line = doc.current_line;
  const int column_before = doc.cursor_column;
  bool stepped_over_last = false;
  // The cursor still stands on the last find, which would be found again at once, so a downward
  // search starts one character further on, a Big5 pair counting as one character.
  if (!s.upward && doc.current_line == s.last_find_line && doc.cursor_column == s.last_find_column) {
    const int width = (static_cast<unsigned char>(line_buffer[doc.cursor_column]) & 0x80) &&
                              doc.cursor_column + 1 < line_length
                          ? 2
                          : 1;
    doc.cursor_column += width;
    stepped_over_last = true;
  }
  pad_line_buffer = false;
  load_current_line(doc);
  bool moved_on = false;
  int previous_line = -1, previous_column = -1;
  for (;;) {
    if (search_once() < 0) break;
    // A step that lands where the one before did makes no progress.
    if (doc.current_line == previous_line && doc.cursor_column == previous_column) break;
    previous_line = doc.current_line;
    previous_column = doc.cursor_column;
    record_search_result(0, s.count);
    ++s.count;
    moved_on = false;
    if (s.repeat_flags == 0) break;
    if (!s.upward) {
      // One column rather than the pattern's length: "aa" in "aaaa" is found at columns 0, 1 and
      // 2.
      doc.cursor_column += 1;  // overlapping finds count
      moved_on = true;
    }
  }
  // The step after the last find is taken back, so the cursor ends on the find itself.
  if (moved_on) doc.cursor_column -= 1;
  record_search_result(-1, s.count);
  pad_line_buffer = true;
  load_current_line(doc);
  if (s.count > 0) {
    move_to_found(start_line);
    // Read after the move, so that the next run compares the cursor with the place where it was
    // really left.
    s.last_find_line = doc.current_line;
    s.last_find_column = doc.cursor_column;
    command_results.found = 1;
    if ((s.result_flags & RESULT_RECORD) || (s.repeat_flags & REPEAT_ALL)) {
      const std::string text =
          format_numbered_message(197, {shorten_for_message(s.search_string, 60)}, {static_cast<long>(s.count)});
      cmd_message(text.c_str(), MESSAGE_AS_TYPED);
    }
  } else {
    // Nothing further was found, so the step over the last find is undone and the cursor stays
    // where the user had it.
    if (stepped_over_last) doc.cursor_column = column_before;
    move_to_found(start_line);
    s.search_failed = 1;
    command_results.found = 0;
    const std::string text = format_numbered_message(198, {shorten_for_message(s.search_string, 60)}, {});
    cmd_message(text.c_str(), MESSAGE_AS_TYPED);
  }
  return 0;
}

int cmd_find_next(const char*, int) {
  SearchState& s = search_state;
  s.find_next_running = 0;
  // The command word is read from the current argument frame, not from the parameters, which
  // callers such as cmd_search fill with null and -1. The length test guarantees the nine
  // characters copied below.
  if (current_arguments && current_arguments->text && current_arguments->text_length >= 9) {
    // [find prev] repeats a search as [find next] does.
    const char* t = current_arguments->text;
    char word[10] = {};
    for (int i = 0; i < 9; ++i) word[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[i])));
    s.find_next_running = std::strcmp(word, "find next") == 0 || std::strcmp(word, "find prev") == 0 ? 1 : 0;
  }
  if (!current_document) return -1;
  leave_command_line();
  s.pattern_length = static_cast<std::int32_t>(s.search_string.size());
  if (s.pattern_length == 0 && s.pattern_source != 1) return -1;
  commit_current_line();
  show_progress_text(0, format_numbered_message(196, {shorten_for_message(s.search_string, 40)}, {}).c_str());
  // The anchors are taken out of a copy. search_string keeps the text as typed, for the messages
  // and for parsing again at the next repeat.
  if (s.pattern_source == 255) {
    std::string copy = s.search_string;
    parse_pattern_anchors(copy, s.start_anchor, s.end_anchor);
    // Upward, marks alone name the other side of the walk; with text they
    // keep their meaning (^abc: abc after leading blanks only).
    if (s.upward && copy.empty()) std::swap(s.start_anchor, s.end_anchor);
    s.pattern = copy;
  } else {
    s.pattern = s.search_string;
  }
  // Measured again because the pattern may have lost its anchors: "^abc" leaves 3, not 4.
  s.pattern_length = static_cast<std::int32_t>(s.pattern.size());
  if (s.repeat_flags & REPEAT_FROM_TOP) {
    // Cleared at once, so that a repeat goes on from the cursor instead of starting over.
    s.repeat_flags &= static_cast<std::uint8_t>(~REPEAT_FROM_TOP);
    Document& doc = *current_document;
    // From where the cursor stands, so the window scrolls to the first
    // (or last) line as a move there would.
    goto_line_in_window(s.upward ? doc.line_count - 1 : 0);
    load_current_line(doc);
    goto_column(s.upward ? line_length : 0);
    // Without this, a match at the very start could equal the remembered find and be stepped over.
    forget_last_find();
  }
  // A negative result counts as a failure only when an error number is set as well.
  if (s.mode == 2) return run_replace_hook() < 0 && error_number != 0 ? -1 : 0;
  run_search();
  return 0;
}

int cmd_find_prev(const char* text, int length) {
  // The direction is flipped for this one run and flipped back below whatever the result, so after
  // an upward search this command goes down.
  search_state.upward ^= 1;
  const int r = cmd_find_next(text, length);
  search_state.upward ^= 1;
  return r;
}

int cmd_goto_found_line(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  if (!std::isdigit(static_cast<unsigned char>(line_buffer[0])) || line_length == 0) return 0;
  // atoi stops at the colon, so "12:text" gives 11, the line number counted from 0.
  const int target = std::atoi(line_buffer) - 1;
  const int here = doc->current_line;
  std::string name, wanted;
  bool summary = false;
  for (int line = here + 1; line < doc->line_count; ++line) {
    seek_current_line(line);
    load_current_line(*doc);
    // Other finds of the same run lie between this line and its summary. The first line that does
    // not start with a digit ends the walk, whether it is a summary or not.
    if (line_length > 0 && std::isdigit(static_cast<unsigned char>(line_buffer[0]))) continue;
    const std::string text(line_buffer, static_cast<std::size_t>(line_length));
    const std::size_t at = text.find(" : found");
    if (at != std::string::npos) {
      summary = true;
      name = text.substr(0, at);
      const std::size_t arrow = text.find('>', at);
      if (arrow != std::string::npos && arrow + 2 <= text.size()) wanted = text.substr(arrow + 2);
    }
    break;
  }
  // The walk moved the current line, so it is put back before the cursor or the document changes.
  seek_current_line(here);
  load_current_line(*doc);
  if (!summary) {
    goto_column(0);
    return 0;
  }
  Document* source = edit_named_document(name);
  if (!source || source != current_document) return error_number != 0 ? -1 : 0;
  leave_command_line();
  goto_line_in_window(std::max(target, 0));
  // By now line_buffer is read as the source's line. The text is looked up there as it was typed;
  // when it does not occur in that form, the cursor goes to column 0.
  const int col = wanted.empty() ? -1
                                 : find_first_from(line_buffer, line_length, wanted.data(),
                                                   static_cast<int>(wanted.size()), 0, 0);
  goto_column(col >= 0 ? col : 0);
  return 0;
}

int cmd_search(const char*, int) {
  commit_current_line();
  const int r = show_search_dialog();
  if (r != 1) return 0;
  // A file pattern turns the confirmed dialog into a search over files, and the current document
  // is not searched by cmd_find_next.
  if (!search_state.file_pattern.empty()) {
    search_files(search_state.file_pattern);
    return 0;
  }
  return cmd_find_next(nullptr, -1);
}
