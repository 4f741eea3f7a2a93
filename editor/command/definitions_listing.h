#pragma once
// The text of the work document ".KEYDEFS": everything a profile could
// have set, written back as profile lines.
#include <string>

// One "set NAME value" line for every option with a value (the name in
// upper case), an empty line, "def KEY=macro" for every key row, an empty
// line, "def NAME=text" for every user macro with a text, an empty line,
// then "%name=value" for every user variable (texts in double quotes).
// Lines end with "\n".
std::string definitions_listing();
