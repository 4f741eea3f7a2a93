#include "editor/core/macro_quote.h"

#include "common/big5.h"

std::optional<std::string> quote_macro_word(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // A two-byte character travels whole; its second byte may be "]" or
      // "\", which the scanners skip after a lead byte. A lead byte that
      // begins no character would leave the byte after it to the scanners.
      if (i + 1 >= text.size() || big5::cannot_follow_lead(static_cast<unsigned char>(text[i + 1])))
        return std::nullopt;
      out += text.substr(i, 2);
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F || c == '"' || c == '[' || c == ']' || c == '%') return std::nullopt;
    out += static_cast<char>(c);
  }
  out += '"';
  return out;
}

std::string quote_macro_argument(std::string_view text) {
  return quote_macro_word(text).value_or("\"\"");
}
