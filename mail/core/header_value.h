#pragma once
// Header values and protocol lines kept to one line of text. A CR or LF
// inside an address, a name or a subject would end a command or a header
// early and let the rest of the text be read as a command or header of its
// own; a NUL or another control byte has no place in either and is cut or
// misread by servers.
#include <string>
#include <string_view>

#include "lines.h"

namespace postrel {

bool HasLineBreak(std::string_view text);

// CR, LF, NUL, every other byte below 0x20 but TAB, and DEL.
bool HasControlByte(std::string_view text);

// The text with each CR and LF made a blank: a subject stays one header.
std::string FoldLineBreaks(std::string_view text);

// Raises Exception naming what (a Big5 text such as "收件者") and the value,
// its control bytes shown as "?", when value holds one.
void RefuseControlBytes(std::string_view what, std::string_view value);
void RefuseControlBytes(std::string_view what, const Lines& values);

// Whether text is whole protocol lines: each ends in CR LF and holds no
// other CR or LF, and no NUL.
bool IsWholeLines(std::string_view text);

}  // namespace postrel
