#pragma once
// Text conversion between the code pages of the suite through iconv.
#include <cstddef>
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

// Shorthands for the edges of the editor (display, clipboard).
std::string big5_to_utf8(std::string_view big5);
std::string utf8_to_big5(std::string_view utf8);

}  // namespace platform
