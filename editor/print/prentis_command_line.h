#pragma once
// The print program's command line, built as its own parser reads it: the
// document (or "@" and a list of files) as the first word, then one word a
// switch. A value the parser could not read back exactly is refused rather
// than passed changed.
#include <optional>
#include <string>
#include <vector>

struct PrintRequest {
  std::string document;       // a file, or the list of files when list is set
  bool list = false;
  bool print = true;          // false: preview
  bool pages = false;         // "頁數": from_page to to_page
  std::string from_page, to_page;
  std::string copies;
  std::optional<std::string> display_name;      // /FN
  bool delete_after = false;                    // /Del
  std::optional<std::string> user_font_folder;  // /U=
  std::optional<std::string> printer;           // /ZN=
};

// The words after the program name; none, with why set, when a value
// cannot be passed.
std::optional<std::vector<std::string>> prentis_arguments(const PrintRequest& request, std::string& why);

