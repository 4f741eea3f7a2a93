#pragma once
// Text conversion between the code pages of the suite through iconv.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class Codepage { Big5, Gbk, Utf8, Utf16LE, Utf16BE };

// The iconv name: "CP950", "CP936", "UTF-8", "UTF-16LE", "UTF-16BE".
const char* iconv_name(Codepage cp);

// What to do with input that does not convert (an invalid sequence, or a
// character the target lacks).
enum class Unconvertible {
  Replace,  // write '?' in the target and go on
  Skip,     // drop the bad input and go on
  Keep,     // copy the offending bytes unchanged (names that do not convert)
  Fail      // stop: ok = false, text holds what converted before it
};

struct Converted {
  std::string text;
  bool ok = true;
  std::size_t bad = 0;  // how many unconvertible spots were met
};

Converted convert(std::string_view in, Codepage from, Codepage to,
                  Unconvertible policy = Unconvertible::Replace);

// The caller's own choice for each spot that does not convert: it gets the
// offending bytes, appends what stands for them to out, and returns false
// to stop there (ok = false).
using StandIn = std::function<bool(std::string_view bad, std::string& out)>;
Converted convert(std::string_view in, Codepage from, Codepage to, const StandIn& stand_in);

// Big5 text where it must pass through Unicode (a window, the clipboard, an
// input method, a terminal, the mail window), both ways without loss: every
// Big5 byte sequence comes back as it went. The system's CP950 does the
// characters it maps one to one; besides:
// - the user-defined areas go to the Private Use Area as Windows code page
//   950 puts them: FA40-FEFE to U+E000-U+E310, 8E40-A0FE to U+E311-U+EEB7,
//   8140-8DFE to U+EEB8-U+F6B0, C6A1-C8FE to U+F6B1-U+F848;
// - the codes CP950 maps onto another code's character (A2CC and A451 are
//   both 十, the ETen box pieces F9F9-F9FD and F9E9-F9EB are A2A4, A27E ...)
//   are that character followed by VARIATION SELECTOR-1, which draws the
//   same and tells them apart;
// - a byte that begins no character (a lone lead byte, as a half character
//   at a line end leaves, 0xFF, an unassigned code) is U+F800 + the byte.
std::string big5_to_utf8(std::string_view big5);
// Characters without a Big5 code become '?'; a variation selector that
// tells no Big5 code apart is dropped (it changes no character).
std::string utf8_to_big5(std::string_view utf8);
Converted utf8_to_big5(std::string_view utf8, Unconvertible policy);
// VARIATION SELECTOR-1 to -16 and the ideographic ones: they choose a
// glyph, and one goes with the character before it.
bool is_variation_selector(char32_t c);

// The pair's own characters, for converters that keep tables of their own
// (the conversion library): every one lies in the Basic Multilingual Plane.
// The Private Use Area code point of a double-byte Big5 code of a
// user-defined area (lead * 256 + trail), else 0.
char32_t big5_user_code_point(unsigned code);
// The Big5 code of such a code point, else 0.
unsigned big5_user_code(char32_t c);
// A code CP950 maps onto another code's character: that character, which
// VARIATION SELECTOR-1 (big5_twin_selector) follows; else 0.
char32_t big5_twin_character(unsigned code);
// The code that a character followed by the selector stands for, else 0.
unsigned big5_twin_code(char32_t c);
constexpr char32_t big5_twin_selector = 0xFE00;

}  // namespace platform
