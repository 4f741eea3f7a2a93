#pragma once
// Splitting a line of a control-code document into tokens: ASCII runs, Big5
// runs, vector-symbol runs, user-defined runs, codes, picture/box and field
// codes.
#include <cstddef>
#include <string>
#include <string_view>

namespace prentis {

enum class TokenKind : int {
  Ascii = 0,
  Big5 = 2,
  Symbol = 3,
  Code = 4,
  Filler = 5,
  UserChar = 6,
  PictureBox = 7,
  Field = 8,
};

struct PrintToken {
  TokenKind kind = TokenKind::Ascii;
  std::string text;  // a code token's text excludes the lead character
};

// Big5 codes drawn as vector shapes.
bool is_vector_symbol(unsigned lead, unsigned trail);
// Characters of the user-defined areas.
bool is_user_char(unsigned lead, unsigned trail);

// Gives the tokens of one line in order; the position is kept between calls.
class PrintTokenizer {
 public:
  // lead 0 means no code is recognised.
  PrintTokenizer(std::string_view line, char lead, bool field_text = false)
      : line_(line), lead_(lead), field_(field_text) {}
  // False at the end of the line.
  bool next(PrintToken& token);
  // The lead character may change between tokens (a "~~c" code).
  void set_lead(char lead) { lead_ = lead; }
  // The byte offset just past the last token given.
  std::size_t position() const { return pos_; }

 private:
  bool next_code(PrintToken& token);
  bool next_ascii(PrintToken& token);
  bool next_big5(PrintToken& token);

  std::string_view line_;
  char lead_;
  bool field_;
  std::size_t pos_ = 0;
};

// The single-call forms, for callers that tokenize one line at a time.
bool next_print_token(PrintTokenizer& tokenizer, PrintToken& token);
bool next_field_token(PrintTokenizer& tokenizer, PrintToken& token);

}  // namespace prentis
