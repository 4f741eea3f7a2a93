#pragma once
// Text written for the user to a terminal or a log (stderr of a run
// without a window), in the character set of the user's locale: the
// suite's Big5 and UTF-8 texts are converted here, at the one boundary
// where they leave the program. Big5 stays Big5 in a Big5 locale.
#include <string>
#include <string_view>

#include "platform/codec.h"

namespace platform {

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG) as the
// suite can write it: Big5, Gbk or Utf8. A locale of another character set
// (C, POSIX, Latin-1) gets UTF-8, which terminals of such a session show.
Codepage terminal_codepage();
// The locale's character set by its name (as nl_langinfo(CODESET) gives
// it, or the part after "." of the locale's name).
Codepage codepage_of_codeset(std::string_view codeset);

// text (Big5 or UTF-8) in the terminal's character set; Big5 and UTF-8
// through big5_to_utf8 and utf8_to_big5, and what else does not convert
// shows as '?'.
std::string terminal_text(std::string_view text, Codepage from = Codepage::Big5);

}  // namespace platform
