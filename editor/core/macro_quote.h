#pragma once
// The one way outside text (file names, document text, server replies, list
// entries) becomes part of a macro text: as one double-quoted word that the
// interpreter reads back byte for byte and that can never end its command or
// start another one.
#include <optional>
#include <string>
#include <string_view>

// The text as one quoted argument ("name with blanks"), or nothing when the
// text holds a byte that a quoted word cannot carry unchanged: a double
// quote, a bracket, a "%" (which would be expanded), a control byte, or a
// Big5 lead byte without its second byte.
std::optional<std::string> quote_macro_word(std::string_view text);

// As quote_macro_word; a text that cannot be carried gives the empty
// quoted word "\"\"", which names nothing.
std::string quote_macro_argument(std::string_view text);
