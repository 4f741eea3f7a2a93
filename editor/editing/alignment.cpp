/*
 * Moves the text of the marked lines to a place picked by a one-character choice: a margin, an
 * edge of the mark, the cursor column, or spread out over the mark's width. cmd_adjust settles the
 * choice, checks the mark, margins and cursor it needs, sets alignment_width and records one undo
 * step. align_marked_line then works out each line on a copy, and the results are stored together
 * after the last one, so a line that would grow too long stops the command before any is stored.
 * alignment_text and alignment_width are globals that must be set before align_marked_line reads
 * them.
 */
#include "editor/editing/alignment.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "common/big5.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/shell/prompts.h"
#include "editor/command/string_builtins.h"
#include "editor/document/block_lines.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/marks.h"
#include "editor/document/undo_journal.h"
#include "editor/core/host.h"

std::string alignment_text;
int alignment_width = 0;

namespace {

constexpr int ALIGNMENT_TEXT_LIMIT = 19;
constexpr int MSG_ALIGNMENT_PROMPT = 88;
constexpr int LINE_LIMIT = 4095;  // bytes a line may hold; also the line mark's last column
constexpr int SPREAD_LIMIT = 127;

bool pair_at(const std::string& t, int c) {
  // A lead byte at the very end of the line has no partner and counts as a single byte.
  return c >= 0 && c + 1 < static_cast<int>(t.size()) && pair_cut_at(t, c);
}

// Full-width blanks become two blanks each, so the segment's edges are found
// on plain blanks.
void split_wide_blanks(std::string& t) {
  for (int c = 0; c < static_cast<int>(t.size());) {
    if (pair_at(t, c)) {
      if (static_cast<unsigned char>(t[static_cast<std::size_t>(c)]) == 0xA1 &&
          static_cast<unsigned char>(t[static_cast<std::size_t>(c + 1)]) == 0x40) {
        t[static_cast<std::size_t>(c)] = ' ';
        t[static_cast<std::size_t>(c + 1)] = ' ';
      }
      c += 2;
    } else {
      ++c;
    }
  }
}

struct Unit {
  int column;
  int size;
};

// The characters (Big5 pairs whole) that start inside [from, to].
std::vector<Unit> units_in(const std::string& t, int from, int to) {
  std::vector<Unit> out;
  // The walk starts at column 0 even for a later from, so a pair that begins just before from is
  // stepped over whole and not taken up by its second byte.
  for (int c = 0; c < static_cast<int>(t.size()) && c <= to;) {
    const int size = pair_at(t, c) ? 2 : 1;
    if (c >= from) out.push_back({c, size});
    c += size;
  }
  return out;
}

// Aligns line t for the choice; false when it would pass the line limit.
bool align_marked_line(std::string& t, const Mark& m, char choice, int C) {
  split_wide_blanks(t);
  const int N = static_cast<int>(t.size());
  int span_start = 0, span_end = LINE_LIMIT;
  if (m.type != LINE_MARK) {
    // A character mark over several lines has no single column span, so its lines are not moved.
    if (m.type == CHAR_MARK && m.top_line != m.bottom_line) return true;
    if (m.left_column >= N) return true;
    span_start = m.left_column;
    span_end = m.right_column;
    // Pairs cut by the span's edges stay where they are, whole.
    if (span_start > 0 && pair_at(t, span_start - 1)) ++span_start;
    // With a span of 10 to 19, a pair on 9 and 10 moves the start to 11, and a pair on 19 and 20
    // moves the end to 18.
    if (pair_at(t, span_end)) --span_end;
  }
  const int last = std::min(span_end, N - 1);
  std::vector<Unit> units = units_in(t, span_start, last);
  std::vector<Unit> marks;
  for (const Unit& u : units)
    if (u.size == 2 || t[static_cast<std::size_t>(u.column)] != ' ') marks.push_back(u);
  if (marks.empty()) return true;
  // The segment runs from the first non-blank to the last, and the blanks between them move with
  // it.
  const int seg_start = marks.front().column;
  const int seg_end = marks.back().column + marks.back().size - 1;
  const int n = seg_end - seg_start + 1;

  std::string out = t;
  // Only out is blanked; the characters are copied from t, which stays whole, so the old and new
  // places may overlap.
  for (int c = span_start; c <= last; ++c) out[static_cast<std::size_t>(c)] = ' ';

  if (choice == 'B' || choice == 'C') {
    std::vector<Unit> taken;
    int m_bytes = 0;
    for (const Unit& u : marks) {
      if (m_bytes + u.size > SPREAD_LIMIT) break;
      taken.push_back(u);
      m_bytes += u.size;
    }
    const int k = static_cast<int>(taken.size());
    // For "ABCD" in a width of 20, room is 16. B shares it among 5 gaps, counting both ends: the
    // gap is 3 and the characters land 3, 7, 11 and 15 columns into the span. C uses only the 3
    // gaps between characters: the gap is 5 and they land at 0, 6, 12 and 18.
    const int room = alignment_width - m_bytes;
    if (room < 0) return true;  // more text than the width: nothing to spread
    int pos = span_start, gap = 0;
    if (choice == 'B') {
      gap = room / (k + 1);
      pos += gap + (room % (k + 1)) / 2;
    } else if (k > 1) {
      gap = room / (k - 1);
    }
    std::string spread;
    for (const Unit& u : taken) {
      if (pos + u.size > LINE_LIMIT) return false;
      // A line shorter than the new place is padded with blanks first, since replace needs the
      // position to exist.
      if (static_cast<int>(out.size()) < pos + u.size) out.resize(static_cast<std::size_t>(pos + u.size), ' ');
      out.replace(static_cast<std::size_t>(pos), static_cast<std::size_t>(u.size), t, static_cast<std::size_t>(u.column),
                  static_cast<std::size_t>(u.size));
      pos += u.size + gap;
    }
    t = out;
    return true;
  }

  const int left = margin_state.left, right = margin_state.right;
  const int fit = span_end - n + 1;  // the last start that keeps the segment in the span
  int s = seg_start;
  switch (choice) {
    case '.': {
      std::size_t at = std::string::npos;
      for (std::size_t from = static_cast<std::size_t>(span_start);
           (at = t.find(alignment_text, from)) != std::string::npos; from = at + 1) {
        // A match starting on the second byte of a pair is no match.
        const auto in_pair = std::find_if(units.begin(), units.end(), [&](const Unit& u) {
          return u.size == 2 && static_cast<int>(at) == u.column + 1;
        });
        if (in_pair == units.end()) break;
      }
      // The found text lands on the cursor column: with the segment at 5, a match at 12 and the
      // cursor at 30, the segment starts at 23. Without a match the segment ends just left of the
      // cursor.
      s = at != std::string::npos ? C - (static_cast<int>(at) - seg_start) : C - n;
      s = std::min(s, span_end - n);
      break;
    }
    case '1': s = left; break;
    case '2': s = right - n + 1; break;
    // Centred in the margins as the editor always placed it: one column
    // right of the block centring's place.
    case '3': s = (alignment_width - n) / 2 + left + 1; break;
    case '4': s = m.left_column; break;
    case '5': s = m.right_column - n + 1; break;
    case '6':
    case 'A': s = (alignment_width - n) / 2 + m.left_column; break;
    case '7':
      if (C + n >= span_end) return true;  // only when it ends left of the span's end
      s = C;
      break;
    case '8': s = C - n + 1; break;
    case '9': s = std::min(C - n / 2, span_end - n); break;
    default: return true;
  }
  // The segment stays inside the span: past it lies text (or half a pair) it must not cover.
  if (m.type != LINE_MARK) s = std::min(s, fit);
  // Text wider than its place can give a negative start: with the right margin at 69 and 80 bytes
  // of text, choice 2 gives -10, which becomes the span's start.
  s = std::max(s, span_start);
  if (s + n > LINE_LIMIT) return false;
  if (static_cast<int>(out.size()) < s + n) out.resize(static_cast<std::size_t>(s + n), ' ');
  out.replace(static_cast<std::size_t>(s), static_cast<std::size_t>(n), t, static_cast<std::size_t>(seg_start),
              static_cast<std::size_t>(n));
  t = out;
  return true;
}

void trim_trailing(std::string& t) {
  const auto end = t.find_last_not_of(' ');
  t.resize(end == std::string::npos ? 0 : end + 1);
}

void back_to_cursor(Document* doc, int line, int column) {
  seek_line(*doc, std::clamp(line, 0, doc->line_count - 1));
  // The edit buffer is loaded again because the stored line under it may have been replaced.
  load_current_line(*doc);
  goto_column(column);
  editor_host().redraw_window();
}

std::string argument_of(const char* text, int length) {
  std::string raw = text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
  const auto word_end = raw.find(' ');
  // Everything up to the first blank is the command word. Trailing blanks are kept, so "adjust 3 "
  // gives "3 ", which cmd_adjust takes as a search text and not as choice 3.
  if (word_end == std::string::npos) return {};
  const auto first = raw.find_first_not_of(' ', word_end);
  return first == std::string::npos ? std::string() : raw.substr(first);
}

bool is_choice(char c) { return (c >= '1' && c <= '9') || c == 'A' || c == 'B' || c == 'C' || c == '.'; }

}  // namespace

// Until a panel is installed the answer is Esc, so [adjust] without an argument changes nothing.
int (*adjust_choice_hook)() = []() { return 0x011B; };  // "esc"

bool (*alignment_text_prompt_hook)(std::string& answer) = [](std::string& answer) {
  return prompt_line_input(MSG_ALIGNMENT_PROMPT, answer, ALIGNMENT_TEXT_LIMIT);
};

int cmd_adjust(const char* text, int length) {
  Document* D = current_document;
  if (!D) return 0;
  const std::string arg = argument_of(text, length);
  char choice = 0;
  bool text_given = false;
  if (arg.size() == 1 && is_choice(static_cast<char>(std::toupper(static_cast<unsigned char>(arg[0]))))) {
    choice = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[0])));
    // A typed "." is itself the text to search for; a "." chosen through the hook leaves
    // text_given false, and the text is prompted for later.
    if (choice == '.') text_given = true;
  } else if (arg.size() == 1 && std::isalnum(static_cast<unsigned char>(arg[0]))) {
    set_error_detail("[adjust]");
    error_number = ERR_BAD_COMMAND;
    return 0;
  } else if (!arg.empty()) {
    choice = '.';
    text_given = true;
  } else {
    for (;;) {
      const int key = adjust_choice_hook ? adjust_choice_hook() : 0x011B;
      if (key == 0x011B || key <= 0) return 0;
      // The low byte of the key code holds the character; a key that is no choice beeps and asks
      // again.
      const char c = static_cast<char>(std::toupper(key & 0xFF));
      if (is_choice(c)) {
        choice = c;
        break;
      }
      cmd_beep(nullptr, 0);
    }
  }
  if (text_given) {
    alignment_text = arg;
    trim_to_limit(alignment_text, ALIGNMENT_TEXT_LIMIT);
  }
  // Typing still in the edit buffer must reach the line store before the marked lines are read
  // from it.
  commit_current_line();
  const int C = D->cursor_column;
  if (no_mark_set() || current_mark->document != D) {
    error_number = ERR_MARK_MISSING;
    return 0;
  }
  const Mark& m = *current_mark;
  const bool block = m.type == BLOCK_MARK;
  switch (choice) {
    case '.': case '7': case '8': case '9':
      if (block && (C < m.left_column || C > m.right_column)) {
        error_number = ERR_CURSOR_OUTSIDE_BLOCK;
        return 0;
      }
      if (choice == '.' && !text_given) {
        std::string answer;
        if (!alignment_text_prompt_hook || !alignment_text_prompt_hook(answer)) return 0;
        alignment_text = answer;
        trim_to_limit(alignment_text, ALIGNMENT_TEXT_LIMIT);
      }
      if (choice == '.' && alignment_text.empty()) return 0;
      break;
    case '1': case '2': case '3':
      if (!margin_state.on || m.type != LINE_MARK) {
        error_number = ERR_NEEDS_MARGINS_AND_LINE_MARK;
        return 0;
      }
      // Both margins count: 0 to 69 gives a width of 70.
      alignment_width = margin_state.right - margin_state.left + 1;
      break;
    case '4': case '5': case '6':
      if (!block) {
        error_number = ERR_NEEDS_BLOCK_MARK;
        return 0;
      }
      alignment_width = m.right_column - m.left_column + 1;
      break;
    default:  // A-C: the mark's width when the cursor is inside it
      if (C < m.left_column || C > m.right_column) {
        // Marking the form field the cursor stands in is not available here.
        error_number = ERR_NO_FORM_FIELD;
        return 0;
      }
      alignment_width = m.right_column - m.left_column + 1;
      break;
  }
  // Every choice records one step over the marked lines, so each undoes.
  set_undo_range(D, m.top_line, m.bottom_line, m.top_line, m.top_line);
  // This must come after set_undo_range and before the lines change. The exits below that store
  // nothing take the step back, so that [undo] does not meet a step without a change.
  record_undo_step(UNDO_RANGE_CHANGED);
  BlockLines lines;
  for (int n = m.top_line; n <= m.bottom_line; ++n) {
    std::string& t = lines.at(D, n);
    std::string aligned = t;
    if (!align_marked_line(aligned, m, choice, C)) {
      cancel_undo_step();
      error_number = ERR_LINE_TOO_LONG;
      back_to_cursor(D, D->current_line, C);
      return 0;
    }
    // This also reaches lines that align_marked_line left in place, so they can still lose
    // trailing blanks.
    trim_trailing(aligned);
    t = aligned;
  }
  if (lines.changed()) {
    lines.store();
    mark_document_changed();
    if (!D->is_work_document()) D->flags |= DOC_MODIFIED;
  } else {
    cancel_undo_step();
  }
  back_to_cursor(D, m.top_line, C);
  return 0;
}

int cmd_center_in_margins(const char*, int) {
  static const char kCentre[] = "adjust 3";
  // The length leaves out the terminating null, and the command word is there because argument_of
  // skips it.
  return cmd_adjust(kCentre, static_cast<int>(sizeof kCentre - 1));
}
