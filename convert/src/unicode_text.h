#pragma once
// Unicode text inside the converter is a sequence of code points. These are
// the byte forms it meets: UTF-16 of either order and UTF-8, both with
// characters beyond U+FFFF, and the code pages 936 (GB/GBK) and 950 (Big5).
#include <string>
#include <string_view>

namespace tranzel {

constexpr char32_t kReplacement = 0xFFFD;

// Surrogate pairs become one code point; a lone surrogate is kept as it is
// so that UTF-16 output gives it back. An odd last byte is ignored.
std::u32string decode_utf16(std::string_view bytes, bool little_endian);
void encode_utf16(std::u32string_view text, bool little_endian, std::string& out);

// Sequences of one to four bytes. A byte that starts no valid sequence, and
// a sequence cut off by the end, each become U+FFFD.
std::u32string decode_utf8(std::string_view bytes);
// A lone surrogate, which UTF-8 cannot carry, is written as U+FFFD.
void encode_utf8(std::u32string_view text, std::string& out);

enum class CodePage { Gbk, Big5 };  // 936 and 950

// Bytes that form no character of the code page become U+FFFD.
std::u32string decode_codepage(std::string_view bytes, CodePage cp);
// Characters the code page lacks become "?", as the system conversion writes.
void encode_codepage(std::u32string_view text, CodePage cp, std::string& out);
// The code of one character (a byte below 0x100, else lead * 256 + trail),
// or 0 when the code page lacks it (U+0000 itself is 0 too).
unsigned codepage_code(char32_t c, CodePage cp);

}  // namespace tranzel
