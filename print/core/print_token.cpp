#include "print_token.h"

namespace prentis {

namespace {
bool high(char c) { return static_cast<unsigned char>(c) >= 0x81; }

enum class CharClass { Big5, Symbol, User };

CharClass classify(unsigned lead, unsigned trail) {
  if (is_vector_symbol(lead, trail)) return CharClass::Symbol;
  // Loaded or not, a user-defined character is drawn on its own (its
  // bitmap, or a blank box): no font holds it, and the font's glyph for the
  // code is another character or none.
  if (is_user_char(lead, trail)) return CharClass::User;
  return CharClass::Big5;
}
}  // namespace

bool is_vector_symbol(unsigned lead, unsigned trail) {
  const unsigned code = (lead << 8) | trail;
  return (code >= 0xA1F4 && code <= 0xA1F7) || (code >= 0xA271 && code <= 0xA2A7) ||
         (code >= 0xF9DD && code <= 0xF9FE);
}

bool is_user_char(unsigned lead, unsigned trail) {
  const bool lead_ok = (lead >= 0xFA && lead <= 0xFE) || (lead >= 0x81 && lead <= 0xA0);
  const bool trail_ok = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
  return lead_ok && trail_ok;
}


bool PrintTokenizer::next(PrintToken& token) {
  token = PrintToken{};
  if (pos_ >= line_.size()) return false;
  const char c = line_[pos_];
  // A lead character that starts a token always opens a code.
  if (!field_ && lead_ != '\0' && c == lead_) return next_code(token);
  if (high(c)) return next_big5(token);
  return next_ascii(token);
}

bool PrintTokenizer::next_code(PrintToken& token) {
  token.kind = TokenKind::Code;
  std::size_t p = pos_ + 1;  // past the lead character
  const std::size_t start = p;
  std::size_t end = line_.size();
  bool consumed_separator = false;
  while (p < line_.size()) {
    const char c = line_[p];
    if (c == ';') {
      end = p;
      consumed_separator = true;
      break;
    }
    if (c == ' ') {
      end = p;
      break;
    }
    if (c == '[' || c == '{') {
      const char close = c == '[' ? ']' : '}';
      if (p + 1 < line_.size()) {
        const char after = line_[p + 1];
        if (after == 'G' || after == 'H') token.kind = TokenKind::PictureBox;
        else if (after == 'F') token.kind = TokenKind::Field;
      }
      // Run on to the first closing bracket, stepping over Big5 characters
      // so that a trail byte never closes the group.
      std::size_t q = p + 1;
      while (q < line_.size() && line_[q] != close) q += high(line_[q]) && q + 1 < line_.size() ? 2 : 1;
      if (q >= line_.size()) {
        end = line_.size();
        p = end;
        break;
      }
      p = q + 1;
      continue;
    }
    p += high(c) && p + 1 < line_.size() ? 2 : 1;
  }
  token.text.assign(line_.substr(start, end - start));
  pos_ = consumed_separator ? end + 1 : end;
  return true;
}

bool PrintTokenizer::next_ascii(PrintToken& token) {
  token.kind = TokenKind::Ascii;
  const std::size_t start = pos_;
  std::size_t p = pos_;
  while (p < line_.size() && !high(line_[p])) {
    if (!field_ && lead_ != '\0' && line_[p] == lead_ && p > start) {
      const bool text = p + 1 < line_.size() &&
                        (line_[p + 1] == ' ' || (line_[p + 1] >= '0' && line_[p + 1] <= '9'));
      if (!text) break;
      p += 2;  // the lead character and the blank or digit are text
      continue;
    }
    ++p;
  }
  token.text.assign(line_.substr(start, p - start));
  pos_ = p;
  return true;
}

bool PrintTokenizer::next_big5(PrintToken& token) {
  std::size_t p = pos_;
  if (p + 1 >= line_.size()) {  // a lone lead byte would begin a token: drop it
    pos_ = line_.size();
    return false;
  }
  const CharClass cls = classify(static_cast<unsigned char>(line_[p]),
                                 static_cast<unsigned char>(line_[p + 1]));
  const std::size_t start = p;
  p += 2;
  while (p < line_.size() && high(line_[p])) {
    if (p + 1 >= line_.size()) {  // a lone lead byte at the end stays in the run
      ++p;
      break;
    }
    if (classify(static_cast<unsigned char>(line_[p]),
                 static_cast<unsigned char>(line_[p + 1])) != cls)
      break;
    p += 2;
  }
  token.kind = cls == CharClass::Symbol ? TokenKind::Symbol
             : cls == CharClass::User   ? TokenKind::UserChar
                                        : TokenKind::Big5;
  token.text.assign(line_.substr(start, p - start));
  pos_ = p;
  return true;
}

bool next_print_token(PrintTokenizer& tokenizer, PrintToken& token) {
  return tokenizer.next(token);
}
bool next_field_token(PrintTokenizer& tokenizer, PrintToken& token) {
  return tokenizer.next(token);
}

}  // namespace prentis
