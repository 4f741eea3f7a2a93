/*
 * Turns a marked message into plain text plus a table of clickable column spans, which the column
 * lookup then searches. Each parse discards the spans of the one before, so the table fits only
 * the text parsed last.
 */
#include "editor/host/mouse_hints.h"

#include <cctype>
#include <cstring>
#include <string>

#include "editor/core/errors.h"
#include "editor/command/key_table.h"

HintKeySpan hint_keys[HINT_TABLE_SIZE];

namespace {

constexpr int ERR_UNKNOWN_KEY = 37;
constexpr int MAX_KEY_NAME = 15;

bool is_big5_lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

// "Save!F2 Quit!Esc" becomes "Save Quit" with spans 0 to 3 and 5 to 8, if both key names are
// known. Blanks do not end a span.
int parse_hint_key_marks(char* text) {
  int count = 0;
  hint_keys[0] = HintKeySpan{};
  if (!text) return 0;
  const int n = static_cast<int>(std::strlen(text));
  int o = 0;
  int span_start = -1;  // -1: the next non-blank character starts a span
  int i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (is_big5_lead(c) && i + 1 < n) {
      if (span_start < 0) span_start = o;
      text[o++] = text[i++];
      text[o++] = text[i++];
      continue;
    }
    if (c == '!') {
      // The write index never passes the read index, so text[i - 1] is still the source character.
      if (i == 0 || text[i - 1] == ' ') {
        span_start = -1;  // dropped: marks where the next span starts
        ++i;
        continue;
      }
      if (i + 1 < n && std::isalnum(static_cast<unsigned char>(text[i + 1]))) {
        int end = i + 1;
        while (end < n && text[end] != ' ' && text[end] != '!') ++end;
        const int name_length = end - (i + 1);
        if (name_length >= MAX_KEY_NAME) {
          error_number = ERR_UNKNOWN_KEY;
          i += 1 + MAX_KEY_NAME;  // the rest of a too long name is shown
          continue;
        }
        const int code = find_key_code(std::string(text + i + 1, static_cast<std::size_t>(name_length)));
        if (code < 0) {
          error_number = ERR_UNKNOWN_KEY;
        } else if (span_start >= 0 && count < HINT_TABLE_SIZE - 1 && o - 1 <= 254) {
          hint_keys[count].first = static_cast<std::uint8_t>(span_start);
          hint_keys[count].last = static_cast<std::uint8_t>(o - 1);
          hint_keys[count].key = code;
          ++count;
          hint_keys[count] = HintKeySpan{};
        }
        span_start = -1;
        i = end;
        continue;
      }
    }
    if (c != ' ' && span_start < 0) span_start = o;
    text[o++] = text[i++];
  }
  text[o] = '\0';
  return o;
}

int hint_key_at_column(int column) {
  for (const HintKeySpan& h : hint_keys) {
    if (h.first == 255) break;
    if (h.first <= column && column <= h.last) return h.key;
  }
  return 0;
}
