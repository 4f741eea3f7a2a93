#include "editor/network/shown_address.h"

#include <cctype>

namespace {

bool scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool ends_token(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b <= 0x20 || b == 0x7F;
}

// Where the address that starts at `from` ends: at a blank or control
// character.
std::size_t token_end(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && !ends_token(text[end])) ++end;
  return end;
}

// Where a well-formed authority that starts at `from` ends: at the first
// "/", "?", "#" or "\" of the address (or its end).
std::size_t authority_end(std::string_view text, std::size_t from, std::size_t end) {
  std::size_t at = from;
  while (at < end && text[at] != '/' && text[at] != '?' && text[at] != '#' && text[at] != '\\') ++at;
  return at;
}

// The password of the address text[from, end) (from: where its authority
// starts) as [first, last), or first == last when it has none. The user
// information of a well-formed address ends at the authority's last "@".
// A password holding "/", "?" or "#" ends the authority early: when the
// authority has a ":" but no "@", the password runs to the address's last
// "@". That may take a ":" and "@" of a path for a password ("h:81/@me"),
// which only shortens what is shown: a password must never be.
std::pair<std::size_t, std::size_t> password_span(std::string_view text, std::size_t from, std::size_t end) {
  const std::size_t authority = authority_end(text, from, end);
  const std::string_view head = text.substr(from, authority - from);
  std::size_t at = head.rfind('@');
  if (at != std::string_view::npos) {
    at += from;
  } else {
    at = text.substr(0, end).rfind('@');
    if (at == std::string_view::npos || at < authority) return {from, from};
  }
  const std::size_t colon = text.substr(0, at).find(':', from);
  if (colon == std::string_view::npos || colon > authority) return {from, from};
  return {colon, at};
}

// Appends text[from, end) without the password of the address starting there.
void append_without_password(std::string_view text, std::size_t from, std::size_t end, std::string& out) {
  const auto [first, last] = password_span(text, from, end);
  out.append(text.substr(from, first - from));
  out.append(text.substr(last, end - last));
}

}  // namespace

std::string without_passwords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  // An address without a scheme at the start: its user information holds
  // an "@".
  {
    const std::size_t end = token_end(text, 0);
    const std::string_view first = text.substr(0, end);
    if (first.find('@') != std::string_view::npos && first.find("://") == std::string_view::npos) {
      append_without_password(text, 0, end, out);
      copied = end;
    }
  }
  for (std::size_t at = text.find("://", copied); at != std::string_view::npos; at = text.find("://", at + 3)) {
    std::size_t start = at;
    while (start > copied && scheme_char(text[start - 1])) --start;
    if (start == at) continue;  // "://" without a scheme before it
    const std::size_t from = at + 3;
    const std::size_t end = token_end(text, from);
    out.append(text.substr(copied, from - copied));
    append_without_password(text, from, end, out);
    copied = end;
    at = end - 3;  // the next search starts at the address's end
  }
  out.append(text.substr(copied));
  return out;
}
