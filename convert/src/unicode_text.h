#pragma once
// Unicode text inside the converter is a sequence of code points. These are
// the byte forms it meets: UTF-16 of either order and UTF-8, both with
// characters beyond U+FFFF, and the code pages 936 (GB/GBK) and 950 (Big5).
#include <cstdint>
#include <string>
#include <string_view>

namespace tranzel {

constexpr char32_t kReplacement = 0xFFFD;

// Surrogate pairs become one code point; a lone surrogate is kept as it is
// so that UTF-16 output gives it back. An odd last byte is ignored.
std::u32string decode_utf16(std::string_view bytes, bool little_endian);
// The decoders a piece at a time: decode bytes from pos on, append at most
// max code points to out and return the position after them. The bytes are
// the whole text, so a piece ends where the whole decode would be.
std::size_t decode_utf16_some(std::string_view bytes, bool little_endian, std::size_t pos, std::u32string& out,
                              std::size_t max);
std::size_t decode_utf8_some(std::string_view bytes, std::size_t pos, std::u32string& out, std::size_t max);
void encode_utf16(std::u32string_view text, bool little_endian, std::string& out);

// Sequences of one to four bytes. A byte that starts no valid sequence, and
// a sequence cut off by the end, each become U+FFFD.
std::u32string decode_utf8(std::string_view bytes);
// A lone surrogate, which UTF-8 cannot carry, is written as U+FFFD.
void encode_utf8(std::u32string_view text, std::string& out);

enum class CodePage { Gbk, Big5 };  // 936 and 950

// Bytes that form no character of the code page become U+FFFD. Big5 goes
// through Unicode as the suite's other programs take it, without loss: the
// user-defined areas (8140-A0FE, C6A1-C8FE, FA40-FEFE) are the Private Use
// Area code points code page 950 gives them (FA40 is U+E000), and each code
// that CP950 maps onto another code's character (A2CC, A2CE, F9E9-F9EB,
// F9F9-F9FD) is that character and VARIATION SELECTOR-1.
std::u32string decode_codepage(std::string_view bytes, CodePage cp);
// The same a piece at a time (see decode_utf8_some). When at_end is false
// more bytes follow these, so a lead byte at their end is left for them.
// Without selectors, a duplicate code is its twin's character alone.
std::size_t decode_codepage_some(std::string_view bytes, CodePage cp, bool at_end, std::size_t pos,
                                 std::u32string& out, std::size_t max, bool selectors = true);
// decode_codepage_some (at the end of the text) and encode_utf8 in one:
// the UTF-8 of the bytes from pos on, up to stop (a character that begins
// before stop is taken whole), into out, which has room for three bytes
// for each byte read. Returns the position after them and sets made to
// the bytes written.
std::size_t decode_codepage_utf8(std::string_view bytes, CodePage cp, std::size_t pos, std::size_t stop, char* out,
                                 std::size_t& made);
// Characters the code page lacks become "?", as the system conversion writes.
// In Big5, a character that two codes show followed by VARIATION SELECTOR-1
// is the second code, the user-defined code points their codes.
void encode_codepage(std::u32string_view text, CodePage cp, std::string& out);
// The same less the code points of Big5's user-defined areas
// (U+E000-U+F848), which no table converts: they pass through the change
// of character forms (GB's own user-defined area would take them to
// another code).
const std::uint16_t* form_codes(CodePage cp);
// The code of one character (a byte below 0x100, else lead * 256 + trail),
// or 0 when the code page lacks it (U+0000 itself is 0 too).
unsigned codepage_code(char32_t c, CodePage cp);
// Whether the code page has a character at a double-byte code, as the
// system has the page (no user-defined areas).
bool codepage_has(unsigned code, CodePage cp);
// The same for every unit below U+10000 at once: 65,536 codes.
const std::uint16_t* codepage_codes(CodePage cp);

}  // namespace tranzel
