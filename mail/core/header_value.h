#pragma once
// Header values and protocol lines kept to one line. A CR or LF inside an
// address, a name or a subject would end a command or a header early and let
// the rest of the text be read as a command or header of its own.
#include <string>
#include <string_view>

#include "lines.h"

namespace postrel {

bool HasLineBreak(std::string_view text);

// The text with each CR and LF made a blank: a subject stays one header.
std::string FoldLineBreaks(std::string_view text);

// Raises Exception naming what (a Big5 text such as "收件者") and the value,
// its line breaks shown as "?", when value holds a CR or LF.
void RefuseLineBreak(std::string_view what, std::string_view value);
void RefuseLineBreaks(std::string_view what, const Lines& values);

// Whether text is whole protocol lines: each ends in CR LF and holds no
// other CR or LF.
bool IsWholeLines(std::string_view text);

}  // namespace postrel
