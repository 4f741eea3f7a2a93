#include "editor/command/string_builtins.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/command/big5_strings.h"
#include "editor/core/errors.h"
#include "editor/command/expression_evaluator.h"
#include "editor/command/input_events.h"
#include "editor/command/key_table.h"
#include "editor/command/variables.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/document/typing_basics.h"
#include "editor/core/host.h"

int error_sound_count = 0;

namespace {

// Word n of the running command without its surrounding quotes, at most
// STRING_RESULT_LIMIT bytes (cut on a character boundary); empty when the
// command has no such word.
std::string_view word_text(int n) {
  const ArgumentFrame* f = current_arguments;
  if (!f || n < 1 || n >= f->count || n >= ARGUMENT_REST || !f->words[n] || f->lengths[n] <= 0) return {};
  std::string_view w(f->words[n], static_cast<std::size_t>(f->lengths[n]));
  const bool ends = w.back() == '"' || w.back() == '\'';
  if (w.front() == '"' || w.front() == '\'') w.remove_prefix(1);
  if (ends && !w.empty()) w.remove_suffix(1);
  if (w.size() <= static_cast<std::size_t>(STRING_RESULT_LIMIT)) return w;
  return w.substr(0, big5::safe_cut(w, STRING_RESULT_LIMIT));
}

char keyword_letter(int index) {
  const ArgumentFrame* f = current_arguments;
  if (!f || f->lengths[0] <= index) return 0;
  // The keyword matched a row of the table: its letters are ASCII.
  const char c = f->words[0][index];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The bytes [start, start + count) of text with a Big5 character cut at
// either edge left out, so %String never holds half a character.
void assign_whole_characters(std::string& out, std::string_view text, std::size_t start, std::size_t count) {
  std::size_t end = std::min(text.size(), start + count);
  if (start < end && !ascii_only(text.data(), end)) {
    if (big5::is_trail_position(text, start)) ++start;
    if (end < text.size() && big5::is_trail_position(text, end)) --end;
  }
  if (start >= end) out.clear();
  else replace_text(out, text.substr(start, end - start));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of a hexadecimal text read as the C library's "%x" reads it:
// blanks, an optional sign, an optional 0x, then digits; 0 without digits.
// The value wraps at 32 bits.
std::int32_t read_hex_text(const char* t) {
  if (!t) return 0;
  while (*t == ' ' || *t == '\t') ++t;
  bool negative = false;
  if (*t == '+' || *t == '-') negative = *t++ == '-';
  if (t[0] == '0' && (t[1] == 'x' || t[1] == 'X') && hex_value(t[2]) >= 0) t += 2;
  std::uint32_t value = 0;
  for (; hex_value(*t) >= 0; ++t) value = value * 16u + static_cast<std::uint32_t>(hex_value(*t));
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

// atoi of a text without its undefined overflow: the value wraps at 32 bits.
std::int32_t read_decimal_text(const char* t) {
  if (!t) return 0;
  while (*t == ' ' || *t == '\t') ++t;
  bool negative = false;
  if (*t == '+' || *t == '-') negative = *t++ == '-';
  std::uint32_t value = 0;
  for (; *t >= '0' && *t <= '9'; ++t) value = value * 10u + static_cast<std::uint32_t>(*t - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

bool begins_with_letter(int n) {
  const std::string_view w = word_text(n);
  return !w.empty() && std::isalpha(static_cast<unsigned char>(w[0])) != 0;
}

void report_random_usage() {
  set_error_detail("[random (min max)], range is (0 32767)");
  error_number = ERR_BAD_COMMAND;
}

// A number below limit + 1 drawn until it is at least low.
int draw_between(int low, int high) {
  int value = 0;
  do value = std::rand() % (high + 1);
  while (value < low);
  return value;
}

}  // namespace

int parse_hex_digits(const char* text, int n) {
  if (!text) return 0;
  int value = 0;
  for (int i = 0; i < n; ++i) {
    const int d = hex_value(text[i]);  // the NUL is not a digit: no read past it
    if (d < 0) return 0;
    value = value * 16 + d;
  }
  return value;
}

int cmd_strstr(const char*, int) {
  command_results.found = 0;
  command_results.len = 0;
  if (argument_count() != 3) return 0;
  // A match starts on a character boundary only: never on a trail byte.
  const std::size_t at = find_substring_dbcs(word_text(1), word_text(2), 1);
  if (at == std::string_view::npos) return 0;
  command_results.found = 1;
  command_results.len = static_cast<std::int32_t>(at) + 1;
  return 0;
}

int cmd_strleft(const char*, int) {
  std::string& out = command_results.string_value;
  out.clear();
  const int words = argument_count();
  const char kind = keyword_letter(3);
  const std::string_view text = word_text(1);
  const long long len = static_cast<long long>(text.size());
  const long long n = argument_number(2);
  long long start = 0, count = 0;
  if (kind == 'M') {
    if (words < 3) return 0;
    count = words >= 4 ? argument_number(3) : len - n + 1;
    if (count < 0) count = 1;
    start = std::max(0LL, n - 1);
    if (start >= len) return 0;
    count = std::min(count, len - start);
  } else {
    if (words != 3) return 0;
    count = std::clamp(n, 0LL, len);
    start = kind == 'R' ? len - count : 0;
  }
  count = std::min<long long>(count, STRING_RESULT_LIMIT);
  assign_whole_characters(out, text, static_cast<std::size_t>(start), static_cast<std::size_t>(count));
  return 0;
}

int cmd_strupr(const char*, int) {
  std::string value(word_text(1));
  if (keyword_letter(3) == 'U') dbcs_upper(value.data());
  else dbcs_lower(value.data());
  command_results.string_value = value.c_str();  // up to a NUL the case change kept
  return 0;
}

int cmd_strlen(const char*, int) {
  command_results.len = argument_count() >= 2 ? rest_length_from_argument(1) : 0;
  return 0;
}

int cmd_strcmp(const char*, int) {
  const int words = argument_count();
  const std::string_view a = word_text(1);
  const std::string_view b = word_text(2);
  long long n = words == 4 ? argument_number(3) : 0;
  if (n <= 0) n = static_cast<long long>(std::min(a.size(), b.size()));
  // As strncmp: the first n bytes, a shorter text ending first.
  const std::string_view pa = a.substr(0, static_cast<std::size_t>(std::min<long long>(n, static_cast<long long>(a.size()))));
  const std::string_view pb = b.substr(0, static_cast<std::size_t>(std::min<long long>(n, static_cast<long long>(b.size()))));
  int result = pa.compare(pb);
  result = result < 0 ? -1 : result > 0 ? 1 : 0;
  if (result == 0 && words == 3 && a.size() != b.size()) result = a.size() > b.size() ? 1 : -1;
  command_results.result = result;
  return 0;
}

int cmd_atod(const char*, int) {
  std::int32_t value = 0;
  const ArgumentFrame* f = current_arguments;
  if (f && f->count >= 2 && f->lengths[1] > 0) {
    // A failed evaluation keeps its error (21, 22 or 23) and leaves %Result.
    if (!evaluate_expression_checked(f->words[1], f->lengths[1], value)) return -1;
  }
  command_results.result = value;
  return 0;
}

int cmd_htod(const char*, int) {
  command_results.result = read_hex_text(argument_text(1));
  return 0;
}

int cmd_dtoh(const char*, int) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(read_decimal_text(argument_text(1))));
  command_results.string_value = hex;
  return 0;
}

int cmd_asc(const char*, int) {
  const char* arg = argument_text(1);
  if (!arg) return 0;
  if (std::strlen(arg) == 4) {
    const int lead = parse_hex_digits(arg, 2);
    const int trail = parse_hex_digits(arg + 2, 2);
    if (big5::is_lead(static_cast<unsigned char>(lead))) {
      // One Big5 character, or nothing: never half of one.
      if (!big5::is_trail(static_cast<unsigned char>(trail))) return 0;
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      return insert_chars(pair, 2) < 0 ? -1 : 0;
    }
    // Two single bytes; a zero byte is never typed into a line.
    for (int b : {lead, trail})
      if (b != 0 && insert_char(b) < 0) return -1;
    return 0;
  }
  const int code = read_decimal_text(arg) & 0xFF;
  // A lone lead byte would be half a Big5 character.
  if (code == 0 || big5::is_lead(static_cast<unsigned char>(code))) return 0;
  return insert_char(code) < 0 ? -1 : 0;
}

int cmd_random(const char*, int) {
  const int words = argument_count();
  if (words == 1) {
    command_results.result = std::rand() % 32768;
    return 0;
  }
  if (words != 3) {
    report_random_usage();
    return -1;
  }
  if (begins_with_letter(1) && begins_with_letter(2)) {
    const int a = std::toupper(static_cast<unsigned char>(word_text(1)[0]));
    const int b = std::toupper(static_cast<unsigned char>(word_text(2)[0]));
    if (a >= b) {
      report_random_usage();
      return -1;
    }
    command_results.string_value.assign(1, static_cast<char>(draw_between(a, b)));
    return 0;
  }
  const int a = argument_number(1);
  const int b = argument_number(2);
  if (error_number != 0) return -1;
  if (a < 0 || a >= b || b > 32767) {
    report_random_usage();
    return -1;
  }
  command_results.result = draw_between(a, b);
  return 0;
}

int cmd_null(const char*, int) { return 0; }

int cmd_beep(const char*, int) {
  ++error_sound_count;
  if (is_playback_active() || batch_mode || editor_options.sound == 0) return 0;
  editor_host().play_sound("ca.wav");
  return 0;
}

int cmd_delay(const char*, int) {
  int n = argument_count() >= 2 ? argument_number(1) : 18;
  if (error_number != 0 || n == 0) return 0;
  if (n == INT32_MIN) n = -INT32_MAX;  // the wait negates it
  hold_message_line();
  report_pending_error();
  wait_ticks_or_key(n);
  return 0;
}
