#pragma once
// Big5 text that every place passing text through Unicode must give back
// byte for byte: every lead and trail pair of the Big5 space, one line to a
// lead byte 81-FE (157 codes, 314 bytes, under every line limit), so every
// user-defined code (8140-A0FE, C6A1-C8FE, FA40-FEFE), every code with no
// Unicode character and every standard one; both codes of each pair that
// CP950 maps onto one character; bytes that begin no character (0x80, 0xFF,
// a lead byte before a blank and at the end of a line); and, last, a half
// character at a line end.
#include <string>
#include <vector>

namespace testing_support {

inline std::vector<std::string> big5_round_trip_lines() {
  std::vector<std::string> lines;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    std::string line;
    for (unsigned t = 0x40; t <= 0xFE; ++t) {
      if (t > 0x7E && t < 0xA1) continue;
      line += static_cast<char>(lead);
      line += static_cast<char>(t);
    }
    lines.push_back(line);
  }
  // 十 卅, the ETen box pieces and the standard codes CP950 maps them onto.
  lines.push_back(
      "\xA2\xCC\xA4\x51\xA2\xCE\xA4\xCA"
      "\xF9\xE9\xA2\xA5\xF9\xEA\xA2\xA6\xF9\xEB\xA2\xA7"
      "\xF9\xF9\xA2\xA4\xF9\xFA\xA2\x7E\xF9\xFB\xA2\xA1\xF9\xFC\xA2\xA2\xF9\xFD\xA2\xA3");
  lines.push_back("\xF9\xFA\xF9\xF9\xF9\xF9\xF9\xFB");  // a double rounded top edge
  lines.push_back("x\x80y\xFFz\xA4 \x81");  // bytes that begin no character
  lines.push_back("\xA4\xA4\xA4\xE5\xA4");             // 中文 and half of the next
  return lines;
}

}  // namespace testing_support
