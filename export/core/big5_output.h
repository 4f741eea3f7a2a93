#pragma once
// The export's text on its way to the file: UTF-8 made Big5, byte for byte
// what platform::utf8_to_big5 makes of it (characters Big5 lacks become
// "?", user-defined characters go back to their codes), at the pace of the
// records rather than of a converter call for every stretch of text.
#include <string>
#include <string_view>

namespace dabrix {

// Puts the Big5 form of the UTF-8 text into out (replacing what it held).
void utf8_to_big5_into(std::string_view utf8, std::string& out);

}  // namespace dabrix
