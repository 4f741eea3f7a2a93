#include "editor/network/shown_address.h"

#include <cctype>

namespace {

bool scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Where the authority that starts at `from` ends: at the first "/", "?",
// "#", blank or control character.
std::size_t authority_end(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size()) {
    const auto c = static_cast<unsigned char>(text[end]);
    if (c == '/' || c == '?' || c == '#' || c == '\\' || c <= 0x20 || c == 0x7F) break;
    ++end;
  }
  return end;
}

// Appends the authority text[from, end) to out without its password: the
// part between the first ":" of the user information and its last "@".
void append_authority(std::string_view text, std::size_t from, std::size_t end, std::string& out) {
  const std::string_view authority = text.substr(from, end - from);
  const std::size_t at = authority.rfind('@');
  const std::size_t colon = at == std::string_view::npos ? at : authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) {
    out.append(authority);
    return;
  }
  out.append(authority.substr(0, colon));
  out.append(authority.substr(at));
}

}  // namespace

std::string without_passwords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  // An address without a scheme at the start: its user information ends
  // before the first "/", and holds an "@".
  {
    const std::size_t end = authority_end(text, 0);
    const std::string_view first = text.substr(0, end);
    if (first.find('@') != std::string_view::npos && first.find("://") == std::string_view::npos) {
      append_authority(text, 0, end, out);
      copied = end;
    }
  }
  for (std::size_t at = text.find("://", copied); at != std::string_view::npos; at = text.find("://", at + 3)) {
    std::size_t start = at;
    while (start > copied && scheme_char(text[start - 1])) --start;
    if (start == at) continue;  // "://" without a scheme before it
    const std::size_t from = at + 3;
    const std::size_t end = authority_end(text, from);
    out.append(text.substr(copied, from - copied));
    append_authority(text, from, end, out);
    copied = end;
    at = end - 3;  // the next search starts at the authority's end
  }
  out.append(text.substr(copied));
  return out;
}
