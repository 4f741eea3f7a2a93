#include "editor/editing/clipboard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/links/converter_binding.h"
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
#include "editor/core/long_work.h"
#include "platform/codec.h"

PasteBuffer paste_buffer;

namespace {

constexpr int MSG_PASTE_IN_TRADITIONAL_FORMS = 265;  // "... (%s); their traditional forms have one. Paste ...?"
constexpr int MSG_PASTE_LEAVING_OUT_QUESTION = 266;  // "... no Big5 code, not even in a traditional form: %s"
constexpr int MSG_CONVERT_LEAVING_OUT_ANSWER = 267;  // "Convert to traditional forms and paste, leaving them out"
constexpr int MSG_LEAVING_OUT_ANSWER = 268;          // "Paste, leaving them out"
constexpr int MSG_PASTED_LEAVING_OUT = 269;          // "Pasted, leaving out ...: %s"
constexpr int MSG_CANCEL_ANSWER = 244;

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

// The pasted text as the lines it becomes, handed to `take` one by one:
// NUL ends it, CR or LF (not after CR) ends a line, TAB becomes blanks
// under TABEXPAND, and a line wider than the paste width wraps once the
// user agreed (asked once). `broken` tells whether the last line ended
// with a line break. take returns false to stop; so does this then.
using LineTaker = std::function<bool(std::string& line)>;
// cursor_line_length: the cursor line's length as the user left it (its
// trailing blanks not yet trimmed by storing it). wrap_limit, when given,
// receives the longest a line may be once the user agreed to wrap (0: no
// wrapping).
bool split_paste_lines(int kind, std::string_view text, bool from_private, int cursor_line_length, bool& broken,
                       const LineTaker& take, int* wrap_limit = nullptr) {
  const Document* D = current_document;
  const bool command = in_command_line();
  const int W = margin_state.on ? margin_state.right : editor_options.max_paste_length;
  const int column = D ? D->cursor_column : 0;
  const bool wrapping = !command && kind != LINE_MARK && column <= W;
  const bool may_ask = !(D && (D->flags & DOC_FORM_MODE)) && (!from_private || margin_state.on);
  // Characters follow the text before the cursor on its line, which the
  // first line keeps.
  const int first_base = kind == BLOCK_MARK ? std::max(cursor_line_length, column) : column;
  const int other_base = kind == BLOCK_MARK ? first_base : 0;
  const int tab = std::max(1, file_options.load_tab_width);
  int limit = 0;
  bool asked = false;
  std::string line;
  bool first = true;  // line is the first one
  const auto next_line = [&](std::string carried) {
    first = false;
    if (!take(line)) return false;
    line = std::move(carried);
    return true;
  };
  broken = false;
  bool lead_open = false;  // the last byte collected opens a Big5 character
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\0') break;
    if (ch == '\r' || ch == '\n') {
      if (ch == '\n' && i > 0 && text[i - 1] == '\r') continue;
      if (!next_line(std::string())) return false;
      broken = true;
      lead_open = false;
      continue;
    }
    broken = false;
    const int base = first ? first_base : other_base;
    if (wrapping && !asked && base + static_cast<int>(line.size()) >= W) {
      asked = true;
      char question[128];
      std::snprintf(question, sizeof question, "\xA4\x40\xA6\xE6\xAA\xF8\xAB\xD7\xB6\x57\xB9\x4C %d\xA1\x41\xAC\x4F\xA7\x5F\xA6\xDB\xB0\xCA\xA7\xE9\xA6\xE6\xA1\x48", W + 1);
      if (may_ask && editor_host().ask_yes_no(question, "\xB9\xEF\xB8\xDC\xB5\xA1")) limit = W + 1;
      if (wrap_limit) *wrap_limit = limit;
    }
    if (ch == '\t' && file_options.tab_expand) {
      const std::size_t stop = (line.size() / static_cast<std::size_t>(tab) + 1) * static_cast<std::size_t>(tab);
      if (stop < LINE_BUFFER_SIZE) line.append(stop - line.size(), ' ');
      lead_open = false;
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(ch);
    // A line is full when this byte, or the Big5 character it opens,
    // would take it past the limit: no line ever passes it, and a
    // character is never cut (one too wide for an empty line goes whole).
    const int needed = b >= 0x80 && !lead_open ? 2 : 1;
    const int size = static_cast<int>(line.size());
    const bool full = !line.empty() && !lead_open &&
                      (size + needed > LOAD_LINE_MAX_LENGTH || (limit > 0 && base + size + needed > limit));
    if (full) {
      const std::size_t point = b >= 0x80 ? 0 : paste_break_point(line);
      std::string carried = point > 0 ? line.substr(point) : std::string();
      if (point > 0) line.resize(point);
      if (!next_line(std::move(carried))) return false;
    }
    line.push_back(ch);
    lead_open = !lead_open && b >= 0x80;
  }
  return broken || take(line);
}

// The lines of a paste held whole (a block, characters, the command line).
std::vector<std::string> collect_paste_lines(int kind, std::string_view text, bool from_private, int cursor_line_length,
                                             bool& broken) {
  std::vector<std::string> lines;
  split_paste_lines(kind, text, from_private, cursor_line_length, broken, [&](std::string& line) {
    lines.push_back(std::move(line));
    return true;
  });
  if (lines.empty()) lines.emplace_back();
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

// Lines on their way into a document: they go into fresh pages as they
// are split off the pasted text, and the pages are linked in whole at the
// end. A paste of a long text costs what its pages do, not a string and a
// seek per line, holds the text once, and the window keeps answering.
class IncomingLines {
 public:
  explicit IncomingLines(std::size_t total) : carrier_(new_document_record()), work_(static_cast<std::int64_t>(total)) {}
  ~IncomingLines() {
    appender_.reset();
    if (carrier_) free_document_record(carrier_);
  }
  IncomingLines(const IncomingLines&) = delete;
  IncomingLines& operator=(const IncomingLines&) = delete;
  bool ready() const { return carrier_ != nullptr; }
  // False when the line cannot be stored or the user broke the paste off.
  bool add(const std::string& line) {
    if (!appender_) appender_.emplace(*carrier_);
    if (appender_->append(line.data(), static_cast<int>(line.size())) != 0) return false;
    done_ += static_cast<std::int64_t>(line.size()) + 2;
    if (carrier_->line_count % 4096 != 0) return true;
    appender_->release();  // the window may read pages while it repaints
    return work_.step(done_);
  }
  // Puts the lines in place of lines top..bottom of D; the caller records
  // the undo steps.
  bool replace(Document* D, int top, int bottom) {
    appender_.reset();
    return replace_line_range(*D, top, bottom, *carrier_) == 0;
  }
  // Links the lines in before line `at` of D, for undo to take out again.
  bool insert_into(Document* D, int at) {
    appender_.reset();
    const int count = carrier_->line_count;
    if (count == 0) return true;
    record_undo_range(D, at, at + count - 1, UNDO_LINES_INSERTED);
    if (insert_line_range(*D, at, *carrier_) != 0) {
      cancel_undo_step();
      return false;
    }
    adjust_marks_for_inserted_lines(D, at, count);
    return true;
  }

 private:
  Document* carrier_;
  std::optional<LineAppender> appender_;
  LongWork work_;
  std::int64_t done_ = 0;
};

// Into a document without text, the first line takes the place of the empty
// line that stands for no text: everything cut and pasted back is the text
// it was, with no line added.
bool document_without_text(Document* D) {
  return D->line_count == 1 && (D->flags & DOC_NO_TEXT) && read_line_text(*D, 0).empty();
}

int paste_lines(Document* D, std::string_view text, bool from_private, int cursor_line_length) {
  const int L0 = D->current_line, C = D->cursor_column;
  const bool no_text = document_without_text(D);
  IncomingLines incoming(text.size());
  if (!incoming.ready()) return 0;
  // The first line waits when it takes the empty line's place, or when it
  // is empty: an empty text pastes nothing.
  std::string first;
  bool held = false;
  int taken = 0;
  bool broken = false;
  const bool whole = split_paste_lines(LINE_MARK, text, from_private, cursor_line_length, broken, [&](std::string& line) {
    if (too_long(line)) return false;
    if (++taken == 1 && (no_text || line.empty())) {
      first = std::move(line);
      held = true;
      return true;
    }
    if (held && !no_text) {
      held = false;
      if (!incoming.add(first)) return false;
    }
    return incoming.add(line);
  });
  if (!whole) return 0;
  if (held && taken == 1 && first.empty() && !broken) return 1;
  if (no_text) {
    record_undo_range(D, 0, 0, UNDO_RANGE_CHANGED);
    if (put_line_text(*D, 0, first) != 0 || !incoming.insert_into(D, 1)) return 0;
    D->flags &= ~DOC_NO_TEXT;  // an empty line pasted is a line
    finish(D, 0, C);
    return 1;
  }
  if ((held && !incoming.add(first)) || !incoming.insert_into(D, L0)) return 0;
  finish(D, L0, C);
  return 1;
}

// Each row goes into the line it lands on at the cursor's column (a line
// below the text is made for it). The lines are read and made a run at a
// time into fresh pages, which then take the place of the lines they
// change: a block of a million rows is not a seek and a store per line.
int paste_block(Document* D, std::string_view text, bool from_private, int cursor_line_length) {
  const int L0 = D->current_line, C = D->cursor_column;
  bool broken = false;
  const std::vector<std::string> rows = collect_paste_lines(BLOCK_MARK, text, from_private, cursor_line_length, broken);
  const int n = static_cast<int>(rows.size());
  const int existing = std::min(n, D->line_count - L0);
  IncomingLines incoming(text.size());
  if (!incoming.ready()) return 0;
  constexpr int RUN = 4096;
  std::vector<std::string> run;
  for (int from = 0; from < n; from += RUN) {
    const int to = std::min(n, from + RUN);  // rows from..to-1
    run.assign(static_cast<std::size_t>(to - from), std::string());
    if (from < existing &&
        for_each_line_text(*D, L0 + from, L0 + std::min(to, existing) - 1, [&](int line, std::string_view t) {
          run[static_cast<std::size_t>(line - L0 - from)].assign(t);
        }) != 0)
      return 0;
    for (int i = from; i < to; ++i) {
      std::string& t = run[static_cast<std::size_t>(i - from)];
      const int start = start_column(t, C);
      if (static_cast<int>(t.size()) < start) t.resize(static_cast<std::size_t>(start), ' ');
      t.insert(static_cast<std::size_t>(start), rows[static_cast<std::size_t>(i)]);
      if (too_long(t)) return 0;  // refused before anything changes
      if (!incoming.add(t)) return 0;
    }
  }
  if (!confirm_lines_beyond_undo(*D, L0, L0 + existing - 1)) return 0;
  record_undo_range(D, L0, L0 + existing - 1, UNDO_RANGE_CHANGED);
  if (existing < n) record_undo_range(D, L0 + existing, L0 + n - 1, UNDO_LINES_INSERTED);
  if (!incoming.replace(D, L0, L0 + existing - 1)) return 0;
  finish(D, L0, C);
  return 1;
}

// The first piece follows the text before the cursor, the last one goes
// before the rest of the cursor line, and the pieces between are lines of
// their own, stored as they come.
int paste_chars(Document* D, std::string_view text, bool from_private, int cursor_line_length) {
  const int L0 = D->current_line, C = D->cursor_column;
  // The rest of the cursor line goes below; a document without text has
  // no rest, and its empty line is not kept below what was pasted.
  const bool no_text = document_without_text(D);
  std::string target = read_line_text(*D, L0);
  const int start = start_column(target, C);
  if (static_cast<int>(target.size()) < start) target.resize(static_cast<std::size_t>(start), ' ');
  const std::string head = target.substr(0, static_cast<std::size_t>(start));
  const std::string tail = target.substr(static_cast<std::size_t>(start));
  IncomingLines incoming(text.size());
  if (!incoming.ready()) return 0;
  std::string first_line;  // takes the cursor line's place
  std::string pending;     // the newest piece: the last one gets the tail
  int pieces = 0;
  // The pending piece is not the last: it becomes a line. Every line is
  // checked before the document changes: a paste is refused whole.
  const auto settle = [&] {
    std::string line = pieces == 1 ? head + pending : std::move(pending);
    if (too_long(line)) return false;
    if (pieces > 1) return incoming.add(line);
    first_line = std::move(line);
    return true;
  };
  bool broken = false;
  int wrap_limit = 0;
  const bool whole = split_paste_lines(
      CHAR_MARK, text, from_private, cursor_line_length, broken,
      [&](std::string& piece) {
        if (pieces > 0 && !settle()) return false;
        pending = std::move(piece);
        ++pieces;
        return true;
      },
      &wrap_limit);
  if (!whole) return 0;
  if (!broken && pieces == 1 && pending.empty()) return 1;  // nothing to paste
  if (broken && !no_text) {
    if (!settle()) return 0;
    pending.clear();
    ++pieces;
  }
  std::string last = (pieces == 1 ? head : std::string()) + pending;
  // The rest of the cursor line follows the last piece; in a wrapped paste
  // it fills that line up to the limit (a Big5 character not cut) and what
  // is left becomes a line of its own.
  std::size_t fits = tail.size();
  if (wrap_limit > 0 && last.size() + tail.size() > static_cast<std::size_t>(wrap_limit)) {
    fits = last.size() < static_cast<std::size_t>(wrap_limit) ? static_cast<std::size_t>(wrap_limit) - last.size() : 0;
    if (fits > 0 && pair_cut_at(tail, static_cast<int>(fits) - 1)) --fits;
  }
  last += tail.substr(0, fits);
  const std::string left_over = tail.substr(fits);
  if (too_long(last) || too_long(left_over)) return 0;
  if (pieces == 1) first_line = std::move(last);
  else if (!incoming.add(last)) return 0;
  if (!left_over.empty() && !incoming.add(left_over)) return 0;
  record_undo_range(D, L0, L0, UNDO_RANGE_CHANGED);
  if (put_line_text(*D, L0, first_line) != 0 || !incoming.insert_into(D, L0 + 1)) return 0;
  if (no_text && broken) D->flags &= ~DOC_NO_TEXT;  // a line end was pasted
  finish(D, L0, C);
  return 1;
}

// Outside text arrives as UTF-8; characters without a Big5 form become '?'.
// It goes through the same pair as the copied text left by, so that text
// copied here and pasted back from another program keeps its bytes.
std::string outside_text() {
  std::string utf8;
  if (!clipboard_host().utf8_text(utf8)) return std::string();
  return platform::utf8_to_big5(utf8);
}

// The length of the UTF-8 character at the start of text and its code point.
std::size_t next_character(std::string_view text, char32_t& c) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = std::min<std::size_t>(lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4, text.size());
  c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(text[k]) & 0x3F);
  return length;
}

bool has_big5_code(std::string_view character) {
  return platform::utf8_to_big5(character, platform::Unconvertible::Fail).ok;
}

// The characters of a UTF-8 text that have no Big5 code, as "U+XXXX"
// words (the message line is Big5 and cannot show them), each once, the
// first few of them; empty when every character has one.
std::string characters_without_big5(std::string_view utf8) {
  if (platform::utf8_to_big5(utf8, platform::Unconvertible::Replace).bad == 0) return std::string();
  constexpr int kNamed = 8;
  std::vector<char32_t> named;
  std::string words;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t c = 0;
    const std::string_view one = utf8.substr(at, next_character(utf8.substr(at), c));
    at += one.size();
    if (c < 0x80 || platform::is_variation_selector(c) || std::find(named.begin(), named.end(), c) != named.end() ||
        has_big5_code(one))
      continue;
    if (static_cast<int>(named.size()) == kNamed) {
      words += " \xA1\x4B";  // …: there are more
      break;
    }
    named.push_back(c);
    char code[16];
    std::snprintf(code, sizeof code, "%sU+%04X", words.empty() ? "" : " ", static_cast<unsigned>(c));
    words += code;
  }
  return words;
}

// The UTF-8 text without its characters that have no Big5 code (and the
// variation selectors after them).
std::string leave_out_characters_without_big5(std::string_view utf8) {
  std::string kept;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t c = 0;
    const std::size_t base = next_character(utf8.substr(at), c);
    std::size_t whole = base;
    while (at + whole < utf8.size()) {
      char32_t after = 0;
      const std::size_t n = next_character(utf8.substr(at + whole), after);
      if (!platform::is_variation_selector(after)) break;
      whole += n;
    }
    const std::string_view unit = utf8.substr(at, whole);
    if (c < 0x80 || has_big5_code(unit)) kept += unit;
    else if (has_big5_code(unit.substr(0, base))) kept += unit.substr(0, base);
    at += whole;
  }
  return kept;
}

// A numbered message with its "%s" filled in.
std::string message_naming(int n, const std::string& named) {
  std::string text = message_file_text(n);
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, named);
  else text += " " + named;
  return text;
}

// What the last outside paste left out, named for the message line.
std::string left_out_of_paste;

// The outside text a paste puts in, as Big5. A character without a Big5
// code is never dropped unasked. Where each such character has one in its
// traditional form (simplified Chinese), the user is asked whether to
// paste the text so; where some have none in any form, the user may paste
// without them (in traditional forms where that gives the others a code),
// and the message line names what was left out. Otherwise (also where
// nothing would be left to paste), and in a run with nobody to ask,
// nothing is pasted and the message line names them (error 264). False
// then.
bool outside_text_to_paste(std::string& big5) {
  big5.clear();
  left_out_of_paste.clear();
  std::string utf8;
  if (!clipboard_host().utf8_text(utf8)) return true;
  const std::string missing = characters_without_big5(utf8);
  const auto refuse = [&](const std::string& named) {
    set_error_detail(named);
    error_number = ERR_PASTE_WITHOUT_BIG5;
    return false;
  };
  if (!missing.empty()) {
    if (!editor_host().can_ask_user()) return refuse(missing);
    std::string converted;
    const bool converts = traditional_forms(utf8, converted);
    const std::string left = converts ? characters_without_big5(converted) : missing;
    if (left.empty()) {
      if (!editor_host().ask_yes_no(message_naming(MSG_PASTE_IN_TRADITIONAL_FORMS, missing), "Scrivane"))
        return refuse(missing);
      utf8 = std::move(converted);
    } else {
      // Some characters have no Big5 code in any form: they can only be
      // left out. The conversion is offered where it gives others a code;
      // a text of nothing but such characters is not offered at all.
      const auto without_code = [](std::string_view t) {
        return platform::utf8_to_big5(t, platform::Unconvertible::Replace).bad;
      };
      const bool conversion_helps = converts && without_code(converted) < without_code(utf8);
      std::string kept = leave_out_characters_without_big5(conversion_helps ? converted : utf8);
      if (kept.empty()) return refuse(missing);
      const std::vector<std::string> answers = {
          message_file_text(conversion_helps ? MSG_CONVERT_LEAVING_OUT_ANSWER : MSG_LEAVING_OUT_ANSWER),
          message_file_text(MSG_CANCEL_ANSWER)};
      if (editor_host().ask_choice(message_naming(MSG_PASTE_LEAVING_OUT_QUESTION, left), "Scrivane", answers) != 0)
        return refuse(missing);
      utf8 = std::move(kept);
      left_out_of_paste = left;
    }
  }
  big5 = platform::utf8_to_big5(utf8);
  return true;
}

// Lines of a line mark taken at a time between two steps of a long copy.
constexpr int COPY_STEP_LINES = 16384;

// Room enough for the text of lines top..bottom in clipboard form, read off
// the pages' sizes without reading a page: a record's header takes more
// room than the CR LF that stands for it.
std::size_t line_text_room(Document& S, int top, int bottom) {
  const int keep = S.current_line;
  if (seek_line(S, top) != 0) return 0;
  std::size_t room = static_cast<std::size_t>(line_length) + 2;  // the line buffer may be longer
  int lines = 0;
  for (const LineBlock* block = S.current_block; block && lines <= bottom - top; block = block->next) {
    room += block->used;
    lines += block->line_count;
  }
  seek_line(S, keep);
  return room;
}

// The text of the active mark in clipboard form (CR LF line ends) into
// out, with room before it for the clipboard block's header; false when
// the user broke it off or a page could not be read.
bool render_clipboard_text(std::string& out) {
  out.clear();
  if (no_mark_set()) return true;
  const Mark& m = *current_mark;
  Document& S = *m.document;
  const int total = m.bottom_line - m.top_line + 1;
  if (m.type != BLOCK_MARK) out.reserve(CLIPBOARD_HEADER_SIZE + line_text_room(S, m.top_line, m.bottom_line));
  out.resize(CLIPBOARD_HEADER_SIZE);
  LongWork work(total);
  for (int from = m.top_line; from <= m.bottom_line; from += COPY_STEP_LINES) {
    if (from > m.top_line && !work.step(from - m.top_line)) return false;
    const int to = std::min(m.bottom_line, from + COPY_STEP_LINES - 1);
    const int rc = for_each_line_text(S, from, to, [&](int n, std::string_view view) {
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
        const int from_column = n == m.top_line ? m.left_column : 0;
        if (n < m.bottom_line) {
          out += slice(line, from_column, len) + "\r\n";
        } else {
          out += slice(line, from_column, m.right_column + 1);
          if (m.right_column >= len) out += "\r\n";  // the line end is marked
        }
      }
    });
    if (rc != 0) return false;
  }
  return true;
}

// The text of the mark as a clipboard block; false when it was broken off
// (error_number says why) and nothing may go to the clipboard.
bool make_clipboard_block(std::string& block) {
  std::string text;
  if (!render_clipboard_text(text)) {
    if (error_number == 0) error_number = ERR_OUT_OF_MEMORY;
    return false;
  }
  if (text.size() <= CLIPBOARD_HEADER_SIZE) {
    block.clear();  // nothing marked: the clipboard is emptied
    return true;
  }
  fill_private_header(text, current_mark->type);
  block = std::move(text);
  return true;
}

}  // namespace

int paste_text(int kind, std::string_view text, bool from_private) {
  Document* D = current_document;
  if (!D) return 0;
  if (in_command_line()) {
    // Only the first line is typed into the command line, all of it; a
    // paste of lines replaces what the command line held.
    std::string first;
    bool broken = false;
    split_paste_lines(kind, text, from_private, line_length, broken, [&](std::string& line) {
      first = std::move(line);
      return false;
    });
    record_undo_step(UNDO_LINE_CHANGE);
    if (kind == LINE_MARK) clear_command_line();
    type_text(first.data(), static_cast<int>(first.size()), 2);
    return error_number == 0 ? 1 : 0;
  }
  const int cursor_line_length = line_length;
  commit_current_line();
  if (kind == LINE_MARK) return paste_lines(D, text, from_private, cursor_line_length);
  if (kind == CHAR_MARK) return paste_chars(D, text, from_private, cursor_line_length);
  return paste_block(D, text, from_private, cursor_line_length);
}

bool read_clipboard() {
  paste_buffer = PasteBuffer{};
  ClipboardBytes held;
  int kind = 0;
  std::string_view text;
  if (clipboard_host().private_block(held) && read_private_block(held.bytes, kind, text)) {
    paste_buffer.kind = kind;
    paste_buffer.text = std::string(text);
    return true;
  }
  std::string outside = outside_text();
  if (outside.empty()) return false;
  // Other programs end their lines with LF (the editor itself offers LF),
  // CR LF or CR: any of them makes the text lines.
  paste_buffer.kind = outside.find_first_of("\r\n") != std::string::npos ? LINE_MARK : BLOCK_MARK;
  paste_buffer.text = std::move(outside);
  return true;
}

int cmd_copy_clipboard(const char*, int) {
  if (no_mark_set()) return 1;
  commit_current_line();
  std::string block;
  // Broken off, the clipboard keeps what it held.
  if (make_clipboard_block(block)) clipboard_host().put(std::move(block));
  return 1;
}

int cmd_cut_clipboard(const char* text, int length) {
  if (no_mark_set()) return 1;
  // Asked before anything happens: a refused cut leaves the clipboard too.
  const Mark& m = *current_mark;
  if (!confirm_lines_beyond_undo(*m.document, m.top_line, m.bottom_line)) return 1;
  commit_current_line();
  std::string block;
  // A copy broken off deletes nothing.
  if (!make_clipboard_block(block)) return 1;
  clipboard_host().put(std::move(block));
  return cmd_delete_mark(text, length);
}

int cmd_paste_clipboard(const char* command, int length) {
  // In a form the text goes into the current field.
  int result = 0;
  if (run_command_in_field(cmd_paste_clipboard, command, length, 0, result)) return result;
  // The editor's own block is read where it lies, held for the paste.
  ClipboardBytes held;
  int kind = 0;
  std::string_view text;
  std::string outside;
  const bool from_private = clipboard_host().private_block(held) && read_private_block(held.bytes, kind, text);
  if (from_private) {
    // A one-row block is pasted as characters.
    if (kind == BLOCK_MARK && text.find('\r') == std::string_view::npos) kind = CHAR_MARK;
  } else {
    if (!outside_text_to_paste(outside)) return -1;
    text = outside;
    kind = CHAR_MARK;
  }
  if (text.empty()) return 1;
  const int pasted = paste_text(kind, text, from_private);
  // The characters left out are named once the rest is in.
  if (!left_out_of_paste.empty() && pasted >= 0 && error_number == 0)
    cmd_message(message_naming(MSG_PASTED_LEAVING_OUT, left_out_of_paste).c_str(), MESSAGE_AS_TYPED);
  left_out_of_paste.clear();
  return pasted;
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

void get_is_clipboard_empty(SystemVariable& row) { row.number = clipboard_host().has_text() ? 0 : 1; }

}  // namespace

void register_clipboard_variables() {
  set_system_variable_getter("Clipboard", get_clipboard);
  set_system_variable_getter("ClipboardType", get_clipboard_type);
  set_system_variable_getter("IsClipboardEmpty", get_is_clipboard_empty);
  // c-v in a message-line field takes the clipboard's text.
  clipboard_text_hook = [](std::string& text) {
    ClipboardBytes held;
    int kind = 0;
    std::string_view own;
    if (clipboard_host().private_block(held) && read_private_block(held.bytes, kind, own)) {
      text = std::string(own);
      return true;
    }
    return outside_text_to_paste(text) && !text.empty();
  };
}
