/*
 * Finds the link that covers a given column. find_link marks where characters begin, so that the
 * second byte of a Big5 pair is not taken for an ASCII letter or "@", and shares that table with
 * both searches. scheme_link walks back from the column to a scheme; if it finds nothing and does
 * not declare its answer final, mail_address looks for an "@" on either side of the column.
 */
#include "editor/weblinks/link_finder.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// starts[i]: byte i begins a character (a Big5 trail byte never does).
std::vector<bool> character_starts(std::string_view line) {
  std::vector<bool> starts(line.size(), false);
  for (std::size_t i = 0; i < line.size();) {
    starts[i] = true;
    // A high byte at the very end of the line has no partner and counts as one character.
    const bool pair = static_cast<unsigned char>(line[i]) >= 0x80 && i + 1 < line.size();
    i += pair ? 2 : 1;
  }
  return starts;
}

bool is_double_byte(std::string_view line, const std::vector<bool>& starts, std::size_t i) {
  if (static_cast<unsigned char>(line[i]) >= 0x80) return true;
  return !starts[i];  // the second byte of a pair
}

// Only the line is folded, so word must be in lower case.
bool begins_with_no_case(std::string_view line, std::size_t at, const char* word) {
  const std::size_t n = std::strlen(word);
  if (at + n > line.size()) return false;
  for (std::size_t k = 0; k < n; ++k)
    if (std::tolower(static_cast<unsigned char>(line[at + k])) != word[k]) return false;
  return true;
}

int scheme_at(std::string_view line, std::size_t at) {
  if (begins_with_no_case(line, at, "http://")) return LINK_WEB;
  if (begins_with_no_case(line, at, "file://")) return LINK_FILE;
  if (begins_with_no_case(line, at, "ftp://")) return LINK_FTP;
  return LINK_NONE;
}

std::size_t scheme_length(int kind) { return kind == LINK_FTP ? 6 : 7; }

// strchr also matches the terminating zero, so a NUL byte in the line ends a link here and in
// ends_address.
bool ends_scheme_link(char c) { return std::strchr(" '\";[]{},", c) != nullptr; }
bool ends_address(char c) { return c == '"' || std::strchr(" <>@'=:;,[]{}/", c) != nullptr; }

// Step 1: a scheme link that reaches the column. `final` is set when the
// answer stands (an unclosed bracket); otherwise step 2 may still find one.
FoundLink scheme_link(std::string_view line, const std::vector<bool>& starts, std::size_t column, bool& final) {
  FoundLink none;
  final = false;
  if (line.empty()) return none;
  // A column past the end starts at the last byte, but the check of end below uses the real
  // column, so a link that closes the line is not taken from there.
  std::size_t i = column < line.size() ? column : line.size() - 1;
  for (;; --i) {
    if (starts[i]) {
      // A ">" on the way back means that a bracket closed before the column.
      if (line[i] == '>') return none;
      if (const int kind = scheme_at(line, i)) {
        // In brackets the link runs to ">", blanks and double-byte characters included; without
        // them it stops at the first such character.
        const bool bracketed = i > 0 && line[i - 1] == '<' && starts[i - 1];
        std::size_t end = i + scheme_length(kind);
        if (bracketed) {
          while (end < line.size() && !(line[end] == '>' && starts[end])) ++end;
          if (end >= line.size()) {
            final = true;
            return none;
          }
        } else {
          while (end < line.size() && !ends_scheme_link(line[end]) && !is_double_byte(line, starts, end)) ++end;
        }
        if (end <= column) return none;  // ends before the column
        return {kind, std::string(line.substr(i, end - i)), static_cast<int>(i)};
      }
    }
    // i is unsigned, so the loop must leave before it is lowered below 0.
    if (i == 0) break;
  }
  return none;
}

// The address around the "@" at `at`, when that "@" counts.
FoundLink address_at(std::string_view line, const std::vector<bool>& starts, std::size_t at) {
  FoundLink none;
  if (!starts[at] || at == 0 || line[at - 1] == ' ') return none;
  if (at + 1 < line.size() && line[at + 1] == '.') return none;
  std::size_t end = at + 1;
  bool dot = false;
  while (end < line.size() && !ends_address(line[end]) && !is_double_byte(line, starts, end)) {
    dot = dot || line[end] == '.';
    ++end;
  }
  if (!dot) return none;
  std::size_t start = at;
  while (start > 0 && !ends_address(line[start - 1]) && !is_double_byte(line, starts, start - 1)) --start;
  if (start == at) return none;
  return {LINK_MAIL, std::string(line.substr(start, end - start)), static_cast<int>(start)};
}

FoundLink mail_address(std::string_view line, const std::vector<bool>& starts, std::size_t column) {
  FoundLink none;
  if (line.empty() || line[0] == '@' || line.find('@') == std::string_view::npos || column >= line.size())
    return none;
  // Step 2: the last "@" before the column.
  const std::size_t before = line.substr(0, column).rfind('@');
  if (before != std::string_view::npos) {
    FoundLink found = address_at(line, starts, before);
    // The address starts before the column already, so its end is what needs checking; in step 3
    // it is the other way round.
    if (found.kind != LINK_NONE && found.start + found.text.size() > column) return found;
  }
  // Step 3: the first "@" at or after it, for an address that starts by the column.
  const std::size_t after = line.find('@', column);
  if (after == std::string_view::npos) return none;
  FoundLink found = address_at(line, starts, after);
  if (found.kind != LINK_NONE && static_cast<std::size_t>(found.start) <= column) return found;
  return none;
}

}  // namespace

FoundLink find_link(std::string_view line, int column) {
  if (column < 0) return {};
  const std::vector<bool> starts = character_starts(line);
  const std::size_t c = static_cast<std::size_t>(column);
  bool final = false;
  FoundLink found = scheme_link(line, starts, c, final);
  if (found.kind != LINK_NONE || final) return found;
  return mail_address(line, starts, c);
}
