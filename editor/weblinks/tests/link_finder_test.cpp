// The link finder as a function of a line and a column.
#include <gtest/gtest.h>

#include <string>

#include "editor/weblinks/link_finder.h"
#include "platform/codec.h"

namespace {

struct Case {
  const char* line;
  int column;
  int kind;
  const char* text;
};

TEST(LinkFinder, FindsTheLinkUnderTheColumn) {
  const Case cases[] = {
      // A bracketed web link runs to its ">", blanks included.
      {"see <http://a.b/c d> now", 17, LINK_WEB, "http://a.b/c d"},
      // Without brackets it ends at the blank.
      {"see http://a.b/c d now", 16, LINK_NONE, ""},
      {"see http://a.b/c d now", 15, LINK_WEB, "http://a.b/c"},
      {"see HTTP://A.B now", 6, LINK_WEB, "HTTP://A.B"},
      {"see ftp://f.org/x;y", 8, LINK_FTP, "ftp://f.org/x"},
      {"see file:///tmp/a.txt#Intro", 10, LINK_FILE, "file:///tmp/a.txt#Intro"},
      // The word before an address is no link.
      {"word http://x.y", 1, LINK_NONE, ""},
      // A ">" between the cursor and a scheme ends the search.
      {"<http://x.y> later", 15, LINK_NONE, ""},
      // A bracketed link without its ">" is no link at all.
      {"<http://x.y ann@ex.com", 14, LINK_NONE, ""},
      // E-mail: on the local part, the "@", the domain, and its first character.
      {"mail ann@ex.com now", 6, LINK_MAIL, "ann@ex.com"},
      {"mail ann@ex.com now", 8, LINK_MAIL, "ann@ex.com"},
      {"mail ann@ex.com now", 12, LINK_MAIL, "ann@ex.com"},
      {"mail ann@ex.com now", 5, LINK_MAIL, "ann@ex.com"},
      // The blank before it, and a later word of the line, find nothing.
      {"mail ann@ex.com now", 4, LINK_NONE, ""},
      {"ann@ex.com and more", 16, LINK_NONE, ""},
      {"<ann@ex.com>", 3, LINK_MAIL, "ann@ex.com"},
      // No "." after the "@", an "@" after a blank, an "@" at the start.
      {"mail ann@ex now", 6, LINK_NONE, ""},
      {"mail ann @ex.com", 10, LINK_NONE, ""},
      {"@ex.com", 2, LINK_NONE, ""},
      {"ann@ex.com", 10, LINK_NONE, ""},
  };
  for (const Case& c : cases) {
    const FoundLink f = find_link(c.line, c.column);
    EXPECT_EQ(f.kind, c.kind) << c.line << " @" << c.column;
    EXPECT_EQ(f.text, c.text) << c.line << " @" << c.column;
  }
}

TEST(LinkFinder, Big5CharactersBoundLinksAndAreNeverSplit) {
  const std::string chinese = platform::utf8_to_big5("中文");
  // A two-byte character ends a web link and starts an address's local part.
  const std::string web = chinese + "http://ab" + chinese;
  EXPECT_EQ(find_link(web, 6).text, "http://ab");
  const std::string mail = chinese + "ann@ex.com";
  EXPECT_EQ(find_link(mail, 6).text, "ann@ex.com");
  // A trail byte that looks like "@" is not an address's "@": A4 40 is "一".
  const std::string trail = "x\xA4@b.com";
  EXPECT_EQ(find_link(trail, 2).kind, LINK_NONE);
}

}  // namespace
