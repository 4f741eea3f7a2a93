// Recognising the locate and change shorthands inside macro text; a
// shorthand that runs is carried out by the search commands.
#include "editor/command/locate_shorthand.h"

#include <cstring>

#include "common/big5.h"
#include "editor/command/block_stack.h"
#include "editor/core/errors.h"
#include "editor/core/system_variables.h"

namespace {
bool is_ascii_punctuation(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && !((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'));
}
}  // namespace

void (*locate_command_hook)(const char* text, int length) = nullptr;

int run_locate_shorthand(const char* text, const char* end, int run) {
  if (text >= end) return 0;
  char delimiter;
  int needed;
  const char* p;
  if (text[0] == '/' && text + 1 < end && text[1] != ']') {
    delimiter = '/';
    needed = 1;
    p = text + 1;
  } else if ((text[0] == 'l' || text[0] == 'L' || text[0] == 'c' || text[0] == 'C') && text + 1 < end &&
             is_ascii_punctuation(text[1]) && text[1] != ']') {
    delimiter = text[1];
    needed = text[0] == 'c' || text[0] == 'C' ? 2 : 1;
    p = text + 2;
  } else {
    return 0;
  }
  const bool chinese = command_results.language == "C";
  for (; p < end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0 || c == 7) return 0;
    // A Big5 character stays whole even when its second byte equals the
    // delimiter ("\\" and "|" are common second bytes).
    if (chinese && big5::pair_length(p, end) == 2) {
      ++p;
      continue;
    }
    if (needed > 0) {
      if (*p == delimiter) --needed;
      continue;
    }
    if (*p == ']') {
      if (run && (block_level == 0 || block_stack[block_level].run) && locate_command_hook)
        locate_command_hook(text, static_cast<int>(p - text));
      return static_cast<int>(p - text);
    }
  }
  return 0;
}
