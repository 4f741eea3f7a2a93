#pragma once
// What the office links need of the print program's control codes: whether
// a text holds codes or page margins, the default page header, and the text
// without its codes (for converters that cannot read them).
#include <string>
#include <string_view>
#include <vector>

// Paper number 2, portrait, margins 1 inch top and bottom, 0.787 inch left
// and right.
inline constexpr const char* DEFAULT_PAGE_HEADER = "~{?2};~J6;~[MT;1000];~[MD;1000];~[ML;787];~[MR;787];";
// The Word style: character size 30, no gap, line gap 16.
inline constexpr const char* WORD_STYLE_CODES = "~T30X0L16";

// Any line holds the code lead character "~".
bool holds_control_code(const std::vector<std::string>& lines);
// Any line holds one of the margin codes "~[MT;", "~[MD;", "~[ML;", "~[MR;".
bool holds_margin_code(const std::vector<std::string>& lines);
// The line without its codes: a code runs from "~" to the first ";" or
// blank outside brackets (a ";" that ends it goes too; a blank stays), a
// bracket runs to its closing bracket. A "~" inside a run of text followed
// by a blank or a digit is text. Big5 characters are never cut.
std::string delete_control_codes(std::string_view line);
