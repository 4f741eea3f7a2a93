/*
 * Trims and filters the text fields of search-style dialogs; the letter filter ends with the same
 * cut as the text.
 */
#include "editor/search/dialog_history.h"

#include <cctype>

#include "common/big5.h"

std::string cut_dialog_text(const std::string& text, int limit) {
  if (static_cast<int>(text.size()) <= limit) return text;
  return text.substr(0, big5::safe_cut(text, static_cast<std::size_t>(limit)));
}

std::string filter_dialog_letters(const std::string& letters, std::string_view known, int limit) {
  std::string out;
  for (char c : letters) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Matching uses the upper-case form but the typed case is kept: with known "*-AEMRW", "aXm"
    // gives "am".
    if (u != '\0' && known.find(u) != std::string_view::npos) out += c;
  }
  return cut_dialog_text(out, limit);
}
