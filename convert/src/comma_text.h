#pragma once
// Comma text: the field format of fix-list rows. Fields are joined with ",";
// a field holding a byte 0x00..0x20, a double quote or a comma is quoted with
// inner quotes doubled. Double-byte characters are stepped over as units.
#include <string>
#include <string_view>
#include <vector>

namespace tranzel {

std::vector<std::string> split_comma_text(std::string_view line);
std::string join_comma_text(const std::vector<std::string>& fields);

// The lines of a text file: split at CR LF, LF or a lone CR. A last line
// without an end of line counts; a final line end opens no empty line.
std::vector<std::string> split_lines(std::string_view text);

}  // namespace tranzel
