/*
 * Finds where a bracketed command or a delimited piece of macro text ends, in one forward pass.
 * Big5 pairs are stepped over whole, because a trail byte can equal "[", "\" or "]".
 */
#include "editor/command/bracket_scan.h"

#include "common/big5.h"
#include "editor/command/locate_shorthand.h"

int match_bracket(const char* text, const char* end, char open, char close) {
  int depth = 1;
  for (const char* p = text; p < end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\0') return -1;
    if (c == '\n') {
      if (p + 1 >= end || (p[1] != ' ' && p[1] != '\t')) return -1;
      continue;
    }
    if (big5::pair_length(p, end) == 2) {
      ++p;
      continue;
    }
    // An escaped bracket takes three bytes, "\[\" or "\]\" for square brackets, and leaves the
    // depth alone.
    if (c == '\\' && p + 2 < end && (p[1] == open || p[1] == close) && p[2] == '\\') {
      p += 2;
      continue;
    }
    if (c == static_cast<unsigned char>(close)) {
      if (--depth == 0) return static_cast<int>(p - text);
    } else if (c == static_cast<unsigned char>(open)) {
      if (open == '[') {
        // With a result of 3 the scan goes on 5 bytes from the "[", the loop's own step included,
        // and the depth is not raised.
        const int shorthand = run_locate_shorthand(p + 1, end, 0);
        if (shorthand > 0) {
          p += shorthand + 1;
          continue;
        }
      }
      ++depth;
    }
  }
  return -1;
}

int scan_to_delimiter(const char* text, const char* end, char c) {
  for (const char* p = text; p < end; ++p) {
    const unsigned char b = static_cast<unsigned char>(*p);
    if (b == static_cast<unsigned char>(c) || b == '\0') return static_cast<int>(p - text);
    if (b == '\n' && (p + 1 >= end || (p[1] != ' ' && p[1] != '\t'))) return -1;
    if (big5::pair_length(p, end) == 2) ++p;
  }
  return -1;
}
