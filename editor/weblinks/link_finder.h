#pragma once
// Finding the link under a column of a line: a web, FTP or file address
// ("http://", "ftp://", "file://", optionally in angle brackets) or an
// e-mail address. A pure function of the line's bytes and the column, so
// the cursor's line, a test's line and a mouse position all go through it.
#include <string>
#include <string_view>

enum LinkKind : int { LINK_NONE = 0, LINK_FILE = 1, LINK_MAIL = 2, LINK_WEB = 3, LINK_FTP = 4 };

struct FoundLink {
  int kind = LINK_NONE;
  std::string text;     // the link as written (scheme included, brackets not)
  int start = 0;        // its first byte in the line
};

FoundLink find_link(std::string_view line, int column);

// A link is followed only up to this many bytes; a longer one is left alone.
constexpr std::size_t LINK_TEXT_LIMIT = 255;
