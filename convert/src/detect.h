#pragma once
// Guessing the encoding of a text: byte-order mark, then UTF-8, then a vote
// of the double-byte characters between Big5 and GB.
#include <string_view>

namespace tranzel {

// EncodingCode 0..5 of the bytes (the caller cuts them at the first NUL).
int DetectCodeMethod(std::string_view bytes);
bool LooksLikeUTF8(std::string_view bytes);

}  // namespace tranzel
