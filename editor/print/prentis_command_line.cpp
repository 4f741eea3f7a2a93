#include "editor/print/prentis_command_line.h"

#include <algorithm>
#include <string_view>

#include "platform/paths.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), digit); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool is_getpage(std::string_view t) {
  if (t.size() < 7) return false;
  const std::string_view head = t.substr(0, 7);
  return head == "getpage" || head == "GETPAGE" || head == "GetPage" || head == "Getpage";
}

// A number the parser reads whole: digits only, at most 9 of them.
bool plain_number(const std::string& s) { return !s.empty() && s.size() <= 9 && all_digits(s); }

}  // namespace

bool reads_as_print_switch(const std::string& word) {
  if (word.size() < 2 || word[0] != '/') return false;
  std::string_view s(word);
  s.remove_prefix(1);
  const auto stop = s.find_first_of("/=");
  const std::string_view name = s.substr(0, stop);
  const bool has_value = stop != std::string_view::npos && s[stop] == '=';
  if (name.empty()) return false;
  for (std::string_view b : {"A", "E", "M", "T", "Z", "Del", "Debug", "UP"})
    if (platform::equals_ignore_case(name, b)) return true;
  if (has_value)
    for (std::string_view v :
         {"FN", "I", "N", "NF", "NT", "NFT", "NL", "P", "U", "UP", "X", "XN", "XP", "ZN", "SOURCE", "Debug"})
      if (platform::equals_ignore_case(name, v)) return true;
  if (is_getpage(name) || name[0] == '~') return true;
  const char c = upper(name[0]);
  const std::string_view tail = name.substr(1);
  if ((c == 'C' || c == 'G') && all_digits(tail)) return true;
  if ((c == 'L' || c == 'W') && !tail.empty() && all_digits(tail)) return true;
  if (c == 'F' && tail.size() == 1 && tail[0] >= 'A' && tail[0] <= 'Z') return true;
  if (c == 'O' && (trim(tail).empty() || trim(tail) == "P" || trim(tail) == "L")) return true;
  if (c == 'P' && std::all_of(tail.begin(), tail.end(), [](char ch) { return digit(ch) || ch == ':'; })) return true;
  if (c == 'S')
    for (std::string_view p : {"LETTER", "A4", "B4", "A3", "80", "132", "B5", "USER"})
      if (tail == p) return true;
  return false;
}

std::optional<std::vector<std::string>> prentis_arguments(const PrintRequest& r, std::string& why) {
  std::vector<std::string> words;
  // The document path: the parser trims it, and takes a first word that
  // looks like a switch for one; "/./" in front names the same file.
  if (r.document.empty() || trim(r.document) != r.document) {
    why = "document name";
    return std::nullopt;
  }
  if (r.list) words.push_back("@" + r.document);
  else words.push_back(reads_as_print_switch(r.document) ? "/." + r.document : r.document);

  if (r.pages) {
    const std::string from = r.from_page.empty() ? "1" : r.from_page;
    if (!plain_number(from) || (!r.to_page.empty() && !plain_number(r.to_page))) {
      why = "pages";
      return std::nullopt;
    }
    words.push_back(std::string(r.print ? "/P" : "/G") + from + (r.to_page.empty() ? "" : ":" + r.to_page));
  } else if (r.print) {
    words.push_back("/P1");
  }
  if (!r.copies.empty() && r.copies != "1") {
    if (!plain_number(r.copies)) {
      why = "copies";
      return std::nullopt;
    }
    words.push_back("/C" + r.copies);
  }
  if (r.display_name) {
    // The value ends at the next quote: quotes in the name are left out.
    std::string name = *r.display_name;
    name.erase(std::remove(name.begin(), name.end(), '\''), name.end());
    words.push_back("/FN='" + name + "'");
  }
  if (r.delete_after) words.push_back("/Del");
  if (r.user_font_folder) {
    const std::string& f = *r.user_font_folder;
    // Unquoted, the value runs to the next " /"; quoted, to the next quote.
    if (!f.empty() && f.front() != '\'' && f.find(" /") == std::string::npos && trim(f) == f)
      words.push_back("/U=" + f);
    else if (f.find('\'') == std::string::npos && !f.empty())
      words.push_back("/U='" + f + "'");
    else {
      why = "user font folder";
      return std::nullopt;
    }
  }
  if (r.printer) {
    if (r.printer->empty() || r.printer->find('\'') != std::string::npos || trim(*r.printer) != *r.printer) {
      why = "printer name";
      return std::nullopt;
    }
    words.push_back("/ZN='" + *r.printer + "'");
  }
  return words;
}
