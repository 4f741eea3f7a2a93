/*
 * Lines up typed text at column stops: the word before the cursor is moved so that its last byte
 * stands on a stop. setopt_ADJUSTCHAR sets the trigger text and the stops, is_adjust_char tells
 * whether given bytes begin with that text, and align_to_adjust_stop does the move on the active
 * line. They share the adjust_ globals, where the sign of the stop count serves as the on/off
 * switch.
 */
#include "editor/document/adjust_hooks.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

#include "editor/core/set_options.h"
#include "editor/document/block_lines.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/undo_journal.h"
#include "editor/core/host.h"

// Counts calls, including those that move nothing.
int adjust_calls = 0;
std::string adjust_char_text;
// Columns counted from 0; the size must match MAX_STOPS.
int adjust_stops[7] = {};
// Above 0 the stops are in use, below 0 they are kept but switched off, and 0 means there are
// none.
int adjust_stop_count = 0;

namespace {

constexpr int ADJUST_TEXT_LIMIT = 19;
constexpr int MAX_STOPS = 7;
constexpr int LINE_LIMIT = 4095;

bool is_token_edge(const char* t, int i) {
  const auto b0 = static_cast<unsigned char>(t[i]);
  if (b0 == ' ') return true;
  if (i < 1) return false;
  const auto p = static_cast<unsigned char>(t[i - 1]);
  // "│" (0xA2 0x78) and the ETen vertical bar (0xF9 0xF8), seen from their second byte.
  return (p == 0xA2 && b0 == 0x78) || (p == 0xF9 && b0 == 0xF8);
}

}  // namespace

void reset_adjust_stops() {
  adjust_char_text.clear();
  adjust_stop_count = 0;
}

bool is_adjust_char(const char* bytes, int n) {
  // The empty text is ruled out first, as everything starts with it.
  if (adjust_stop_count <= 0 || adjust_char_text.empty() || !bytes || n < 1) return false;
  return std::string(bytes, static_cast<std::size_t>(n)).starts_with(adjust_char_text);
}

void align_to_adjust_stop() {
  ++adjust_calls;
  if (adjust_stop_count <= 0 || !current_document) return;
  ActiveLine line = active_line();
  char* t = line.text;
  const int C = line.column;
  if (!t || C <= 0 || C > line.length) return;
  // The token: back from the cursor to the nearest blank or vertical bar.
  int start = C;
  while (start > 0 && !is_token_edge(t, start - 1)) --start;
  const int len = C - start;
  const int count = adjust_stop_count;
  // If the last stop lies behind the cursor and already holds the trigger's first byte, the line
  // counts as aligned and stays.
  const int last = adjust_stops[count - 1];
  // A stop before column 0 (a dialog field outside 1..4091) never applies.
  if (last >= 0 && last < C && last < line.length && t[last] == adjust_char_text[0]) return;
  // Picks the first stop at or after the cursor column, given ascending stops. With 10, 20 and 30,
  // column 15 goes to 20, and column 35 falls back to 30.
  int target = adjust_stops[count - 1];
  if (count == 1 || C <= adjust_stops[0]) {
    target = adjust_stops[0];
  } else {
    for (int i = 1; i < count; ++i)
      if (adjust_stops[i] >= C && adjust_stops[i - 1] < C) {
        target = adjust_stops[i];
        break;
      }
  }
  // With stop 20 and the token "12." the start is 20 + 1 - 3 = 18, so it fills columns 18 to 20
  // and the cursor ends at 21.
  const int new_start = target + 1 - len;
  if (new_start < 0 || target + 1 > LINE_LIMIT || new_start == start) return;
  std::string text(t, static_cast<std::size_t>(line.length));
  const std::string token = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(len));
  // A move onto the first byte of a pair left of the token would split it.
  std::string moved = text;
  // Blanking the old place first lets the token overlap it when it moves a short way.
  moved.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(len), static_cast<std::size_t>(len), ' ');
  if (static_cast<int>(moved.size()) < target + 1) moved.resize(static_cast<std::size_t>(target + 1), ' ');
  if (new_start > 0 && pair_cut_at(moved, new_start - 1)) return;
  if (target + 1 < static_cast<int>(moved.size()) && pair_cut_at(moved, target)) return;
  // The token lands on blanks only: where the user's own characters stand
  // in its way, it stays where it was typed.
  if (moved.find_first_not_of(' ', static_cast<std::size_t>(new_start)) < static_cast<std::size_t>(target + 1)) return;
  moved.replace(static_cast<std::size_t>(new_start), static_cast<std::size_t>(len), token);
  const auto end = moved.find_last_not_of(' ');
  moved.resize(end == std::string::npos ? 0 : end + 1);
  if (static_cast<int>(moved.size()) > LINE_LIMIT) return;
  // Recorded while line_buffer is still unchanged; from here on the work uses the copied strings,
  // not t.
  record_undo_step(UNDO_LINE_CHANGE);
  std::memset(line_buffer, ' ', LINE_BUFFER_SIZE);
  std::memcpy(line_buffer, moved.data(), moved.size());
  line_length = static_cast<int>(moved.size());
  line_changed = true;
  goto_column(target + 1);
}

int setopt_ADJUSTCHAR(OptionRow& row, int, int state, int) {
  if (state == 1 || state == 0) {
    // Flips the sign only when needed, so repeating a switch is harmless: 3 turned off is -3, off
    // again stays -3, on gives 3.
    if ((state == 1) == (adjust_stop_count < 0)) adjust_stop_count = -adjust_stop_count;
    return 0;
  }
  std::istringstream words(row.value);
  std::string text;
  if (!(words >> text)) {
    // Alone: the character at the cursor and the cursor column.
    if (!current_document) return -1;
    ActiveLine line = active_line();
    if (!line.text || line.column >= line.length) return -1;
    // A Big5 pair at the cursor is taken as two bytes.
    const int size = line.column + 1 < line.length && pair_cut_at(std::string(line.text, static_cast<std::size_t>(line.length)), line.column) ? 2 : 1;
    adjust_char_text.assign(line.text + line.column, static_cast<std::size_t>(size));
    adjust_stops[0] = line.column;
    adjust_stop_count = 1;
    return 0;
  }
  if (text.size() > ADJUST_TEXT_LIMIT) trim_to_limit(text, ADJUST_TEXT_LIMIT);
  // Columns are written from 1, so "21" is stored as 20. Words after the seventh number are not
  // used, and a text without numbers leaves no stops.
  int count = 0;
  std::string number;
  while (count < MAX_STOPS && words >> number) adjust_stops[count++] = std::atoi(number.c_str()) - 1;
  adjust_char_text = text;
  adjust_stop_count = count;
  return 0;
}
