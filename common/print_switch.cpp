/*
 * Tells a switch from a path by the name between the leading slash and the next "/" or "=".
 * is_switch_word tries fixed names first, then names that need a value, then patterns chosen by
 * the first letter; a name that matches none is taken for a path. "/home/x" has the name "home"
 * and is a path, while "/a/b" has the name "a" and counts as a switch.
 */
#include "common/print_switch.h"

#include <algorithm>

namespace print_switch {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), digit); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool equals_ignore_case(std::string_view a, std::string_view b) {
  // The sizes must be compared first, since std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

bool is_getpage(std::string_view t) {
  // Other mixes of case, such as "getPage", do not match; text after the seven letters is ignored.
  if (t.size() < 7) return false;
  const std::string_view head = t.substr(0, 7);
  return head == "getpage" || head == "GETPAGE" || head == "GetPage" || head == "Getpage";
}

bool is_switch_word(std::string_view word) {
  if (word.size() < 2 || word[0] != '/') return false;
  // The switch text ends at the next "/" or "=" (a quoted value is part of it).
  std::string_view s = word.substr(1);
  const auto stop = s.find_first_of("/=");
  const std::string_view name = s.substr(0, stop);
  const bool has_value = stop != std::string_view::npos && s[stop] == '=';
  if (name.empty()) return false;
  for (std::string_view b : {"A", "E", "M", "T", "Z", "Del", "Debug", "UP"})
    if (equals_ignore_case(name, b)) return true;
  // These names count only with "=": "/N=2" is a switch, "/N" is not.
  if (has_value)
    for (std::string_view v :
         {"FN", "I", "N", "NF", "NT", "NFT", "NL", "P", "U", "UP", "X", "XN", "XP", "ZN", "SOURCE", "Debug"})
      if (equals_ignore_case(name, v)) return true;
  if (is_getpage(name) || name[0] == '~') return true;
  const char c = upper(name[0]);
  const std::string_view tail = name.substr(1);
  // all_digits is true for an empty tail, so "/C" passes here, while "/L" fails below for want of
  // a digit.
  if ((c == 'C' || c == 'G') && all_digits(tail)) return true;
  if ((c == 'L' || c == 'W') && !tail.empty() && all_digits(tail)) return true;
  // Only the first letter ignores case: "/fA" matches, "/Fa" does not.
  if (c == 'F' && tail.size() == 1 && tail[0] >= 'A' && tail[0] <= 'Z') return true;
  if (c == 'O' && (trim(tail).empty() || trim(tail) == "P" || trim(tail) == "L")) return true;
  if (c == 'P' && std::all_of(tail.begin(), tail.end(), [](char ch) { return digit(ch) || ch == ':'; })) return true;
  if (c == 'S')
    for (std::string_view paper : {"LETTER", "A4", "B4", "A3", "80", "132", "B5", "USER"})
      if (tail == paper) return true;
  return false;
}

}  // namespace print_switch
