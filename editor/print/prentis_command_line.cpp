#include "editor/print/prentis_command_line.h"

#include <algorithm>
#include <string_view>

#include "common/print_switch.h"
#include "platform/paths.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), digit); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}


// A number the parser reads whole: digits only, at most 9 of them.
bool plain_number(const std::string& s) { return !s.empty() && s.size() <= 9 && all_digits(s); }

}  // namespace

std::optional<std::vector<std::string>> prentis_arguments(const PrintRequest& r, std::string& why) {
  std::vector<std::string> words;
  // The document path: the parser trims it, and takes a first word that
  // looks like a switch for one; "/./" in front names the same file.
  if (r.document.empty() || trim(r.document) != r.document) {
    why = "document name";
    return std::nullopt;
  }
  if (r.list) words.push_back("@" + r.document);
  else words.push_back(print_switch::is_switch_word(r.document) ? "/." + r.document : r.document);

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
    // Unquoted, the value is the rest of the word (kept free of " /", where
    // a word joined with others would end it); quoted, up to the next quote.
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
