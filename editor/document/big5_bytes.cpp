/*
 * Big5 positions are judged by the high bit. A second byte may carry that bit too, so
 * is_double_byte_start walks from the start of the text, while char_width_at and is_blank_at trust
 * pos to be a character start.
 */
#include "editor/document/big5_bytes.h"

#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"

bool is_chinese_language() { return command_results.language == "C"; }

int is_double_byte_start(const char* text, int pos, int length) {
  if (!text || pos < 0 || pos > LINE_BUFFER_SIZE - 1 || pos >= length) return 0;
  if (!(static_cast<unsigned char>(text[pos]) & 0x80)) return 0;
  // With bytes A4 A4 41 and pos 1 the walk steps from 0 to 2, so the high bit at 1 belongs to a
  // second byte and the answer is 0.
  int at = 0;
  while (at < pos) at += static_cast<unsigned char>(text[at]) & 0x80 ? 2 : 1;
  return at == pos && pos + 1 < length && text[pos + 1] != ' ' ? 1 : 0;
}

int is_double_byte_start_in_active_line(int pos) {
  const ActiveLine a = active_line();
  return is_double_byte_start(a.text, pos, a.length);
}

int char_width_at(const char* text, int pos) {
  if (!is_chinese_language() || pos < 0 || pos >= LINE_BUFFER_SIZE - 1) return 1;
  return static_cast<unsigned char>(text[pos]) & 0x80 && text[pos + 1] != ' ' ? 2 : 1;
}

int is_blank_at(int pos) {
  if (pos < 0 || pos >= LINE_BUFFER_SIZE) return 0;
  if (line_buffer[pos] == ' ') return 1;
  return is_chinese_language() && pos + 1 < LINE_BUFFER_SIZE && line_buffer[pos] == '\xA1' &&
                 line_buffer[pos + 1] == '\x40'
             ? 1
             : 0;
}

void blank_fullwidth_spaces(char* text, int n) {
  for (int i = 0; i + 1 < n; ++i) {
    if (text[i] == '\xA1' && text[i + 1] == '\x40') {
      text[i] = text[i + 1] = ' ';
      ++i;
    } else if (static_cast<unsigned char>(text[i]) & 0x80) {
      // Skipping the second byte keeps A4 A1 40 intact, where A1 40 straddles two characters.
      ++i;
    }
  }
}
