/*
 * Judges query text by scanning characters, with no SQL parser. table_of_query peels keywords off
 * the front with trim and take_word and copies out what is left as a name; find_table turns such a
 * name into a list's own spelling, and table_query builds the bracketed form back.
 */
#include "export/core/query_text.h"

#include "platform/paths.h"

namespace dabrix {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Takes a keyword (any case) followed by at least one blank.
bool take_word(std::string_view& s, std::string_view word) {
  // Asks for one character beyond the word, so the index on the next line is in range; s is
  // changed only on success.
  if (s.size() <= word.size() || !platform::equals_ignore_case(s.substr(0, word.size()), word)) return false;
  if (!is_space(s[word.size()])) return false;
  s.remove_prefix(word.size());
  s = trim(s);
  return true;
}

}  // namespace

std::optional<std::string> table_of_query(std::string_view query) {
  std::string_view s = trim(query);
  if (!s.empty() && s.back() == ';') s = trim(s.substr(0, s.size() - 1));
  if (!take_word(s, "select")) return std::nullopt;
  if (s.empty() || s.front() != '*') return std::nullopt;
  s.remove_prefix(1);
  s = trim(s);
  if (!take_word(s, "from") || s.empty()) return std::nullopt;
  if (s.front() == '[') {
    // Refuses "[]"; blanks inside the brackets stay, so "[my table]" gives "my table".
    if (s.back() != ']' || s.size() < 3) return std::nullopt;
    return std::string(s.substr(1, s.size() - 2));
  }
  for (char c : s)
    if (is_space(c) || c == '[' || c == ']' || c == '"' || c == '\'' || c == ';' || c == ',') return std::nullopt;
  return std::string(s);
}

std::string table_query(std::string_view table) { return "select * from [" + std::string(table) + "]"; }

std::optional<std::string> find_table(const std::vector<std::string>& tables, std::string_view name) {
  // Two passes, so an exact match late in the list beats an earlier one that differs in case.
  for (const auto& t : tables)
    if (t == name) return t;
  for (const auto& t : tables)
    if (platform::equals_ignore_case(t, name)) return t;
  return std::nullopt;
}

bool is_single_select(std::string_view query) {
  std::string_view s = trim(query);
  if (s.size() < 7 || !platform::equals_ignore_case(s.substr(0, 6), "select") || !is_space(s[6])) return false;
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      // A doubled quote closes and reopens at once, so 'it''s' stays balanced.
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '[') {
      quote = ']';
    } else if (c == ';') {
      if (!trim(s.substr(i + 1)).empty()) return false;
    }
  }
  // An unclosed quote could have hidden a ";", so it is refused.
  return quote == 0;
}

bool is_system_table(std::string_view name) { return name.substr(0, 4) == "MSys"; }

}  // namespace dabrix
