// Following links: file links to a line or a label, web addresses to the
// registered browser, mail addresses to the mail program, the link
// variables, [gotourl] and the favourites of [urllist].
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/command/variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/host/mouse_hooks.h"
#include "editor/tests/handoff_fixture.h"
#include "editor/weblinks/favourites.h"
#include "editor/weblinks/link_follow.h"
#include "platform/registry.h"

namespace fs = std::filesystem;

namespace {

// The tests follow a link from a one-line document and read the result from the current document,
// a message, or a file written by a script that stands in for the real program.
class LinkFollow : public HandoffTest {
 protected:
  // A document of one line with the cursor on column `column`.
  void line_with_cursor(const std::string& line, int column) {
    open_document_lines(".links", {line});
    goto_column(column);
  }
  // A browser that writes its arguments, one a line.
  std::string browser() {
    const std::string out = (dir / "browser.out").string();
    script("browser.sh", "for a in \"$@\"; do echo \"$a\"; done > '" + out + "'");
    // The extra option and the quoted placeholder are there for the web link test, which expects
    // neither among the browser's arguments.
    platform::registry_set_string(platform::RegistryRoot::ClassesRoot, "http\\shell\\open\\command", "",
                                  "\"" + (dir / "browser.sh").string() + "\" -nohome \"%1\"");
    return out;
  }
  // Reads the variable afresh, so the number belongs to the cursor's place at the time of the
  // call. The name must exist, as the search result is used unchecked.
  int number(const char* name) {
    SystemVariable* v = find_system_variable(name);
    read_system_variable(*v);
    return v->number;
  }
};

TEST_F(LinkFollow, AFileLinkOpensTheFileAtItsLine) {
  std::string lines;
  for (int n = 1; n <= 30; ++n) lines += "line " + std::to_string(n) + "\r\n";
  write(dir / "memo.txt", lines);
  line_with_cursor("see <file://" + (dir / "memo.txt").string() + "#line 20> here", 8);
  EXPECT_EQ(number("IsURLAddr"), 1);
  EXPECT_EQ(number("IsMailAddr"), 0);
  EXPECT_EQ(follow_link_under_cursor(), LINK_FILE);
  ASSERT_NE(current_document, nullptr);
  EXPECT_EQ(current_document->name, (dir / "memo.txt").string());
  EXPECT_EQ(current_document->current_line, 19);
}

TEST_F(LinkFollow, ALabelLinkStopsAtTheLabelNotAtAReferenceToIt) {
  write(dir / "memo.txt", "see #Intro above\r\nplain\r\n  Intro: the start\r\n");
  line_with_cursor("<file://" + (dir / "memo.txt").string() + "# Intro>", 3);
  EXPECT_EQ(follow_link_under_cursor(), LINK_FILE);
  EXPECT_EQ(current_document->name, (dir / "memo.txt").string());
  EXPECT_EQ(current_document->current_line, 2);
  EXPECT_EQ(current_document->cursor_column, 2);
}

TEST_F(LinkFollow, AMissingLabelGoesBack) {
  write(dir / "memo.txt", "nothing here\r\n");
  line_with_cursor("<file://" + (dir / "memo.txt").string() + "#Nowhere>", 3);
  Document* before = current_document;
  follow_link_under_cursor();
  // The file opened for the link is closed again and the user told why.
  EXPECT_EQ(current_document, before);
  EXPECT_EQ(find_document_by_name((dir / "memo.txt").string()), nullptr);
  EXPECT_EQ(message_line.shown, b5("找不到對應標籤"));
}

TEST_F(LinkFollow, AWebLinkGoesToTheRegisteredBrowserAsOneArgument) {
  const std::string out = browser();
  // The address holds a blank and two quotes. The script writes one argument a line, so a single
  // output line shows that the blank did not split it, and each quote arrives as %22.
  line_with_cursor("go <http://ex.org/a b?q=\"1\"> now", 6);
  // A web link reads 0 here, while the file link of the first test reads 1.
  EXPECT_EQ(number("IsURLAddr"), 0);
  EXPECT_EQ(follow_link_under_cursor(), LINK_WEB);
  wait_for_launched();
  // The registration's "-nohome" and placeholder are cut; the address is one word.
  EXPECT_EQ(read(out), "http://ex.org/a b?q=%221%22\n");
}

TEST_F(LinkFollow, GotourlOpensItsTextAndRefusesOptionsAndOverlongLinks) {
  const std::string out = browser();
  EXPECT_EQ(run("[gotourl URL=http://ex.org/x]"), 0);
  wait_for_launched();
  EXPECT_EQ(read(out), "http://ex.org/x\n");
  // Removed so that its absence below shows that neither refused call started the browser. Both
  // calls still return 0; the refusals show in the two boxes.
  fs::remove(out);
  EXPECT_EQ(run("[gotourl -remote evil]"), 0);
  EXPECT_EQ(run("[gotourl http://" + std::string(300, 'a') + "]"), 0);
  EXPECT_EQ(last_launched_pid, 0);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(host.boxes.size(), 2u);
}

TEST_F(LinkFollow, NoBrowserIsSaid) {
  line_with_cursor("http://ex.org", 3);
  const char* path = std::getenv("PATH");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = path ? path : "";
  setenv("PATH", dir.c_str(), 1);
  if (!fs::exists("/usr/bin/xdg-open")) {
    follow_link_under_cursor();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].find(b5("沒有可執行的程式")), std::string::npos);
  }
  setenv("PATH", saved.c_str(), 1);
}

TEST_F(LinkFollow, AMailAddressGoesToTheMailProgram) {
  const std::string out = (dir / "postrel.out").string();
  script("postrel", "echo \"$@\" > '" + out + "'");
  platform::set_program_folder(dir);
  line_with_cursor("write to ann@ex.com today", 10);
  EXPECT_EQ(number("IsMailAddr"), 1);
  EXPECT_EQ(follow_link_under_cursor(), LINK_MAIL);
  wait_for_launched();
  EXPECT_EQ(read(out), "ann@ex.com\n");
}

TEST_F(LinkFollow, ADoubleClickOnALinkFollowsIt) {
  write(dir / "memo.txt", "a\r\nb\r\nc\r\n");
  line_with_cursor("<file://" + (dir / "memo.txt").string() + "#line 3>", 4);
  on_mouse_double_click(0, 0, MK_LBUTTON);
  EXPECT_EQ(current_document->name, (dir / "memo.txt").string());
  EXPECT_EQ(current_document->current_line, 2);
}

TEST_F(LinkFollow, FavouritesBrowseFoldersAndOpenShortcuts) {
  const fs::path favourites = platform::settings_folder() / "Favorites";
  fs::create_directories(favourites / "news");
  // The names cover three cases: the extension is matched in either case and cut from the shown
  // text, and a name starting with a dot is left out.
  write(favourites / "news" / "Daily.url", "[InternetShortcut]\r\nURL=http://daily.example/\r\n");
  write(favourites / "Home.URL", "[InternetShortcut]\r\nURL=http://home.example/\r\n");
  write(favourites / ".hidden.url", "[InternetShortcut]\r\nURL=http://hidden.example/\r\n");
  const std::string out = browser();
  // Into "news", back up with "..", into "news" again, then the shortcut.
  std::vector<std::vector<std::string>> shown;
  // The window's first call answers with the first pick, its second with the second, and so on;
  // shown records what each call offered.
  std::vector<std::string> picks{"<news>", "..", "<news>", "Daily"};
  bookmark_list_window = [&](const std::vector<std::string>& texts) {
    shown.push_back(texts);
    const std::string pick = picks[shown.size() - 1];
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (texts[i] == pick) return static_cast<int>(i);
    return -1;
  };
  EXPECT_EQ(run("[urllist]"), 0);
  // The hook refers to local variables, so it is cleared before they go out of scope.
  bookmark_list_window = nullptr;
  wait_for_launched();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], (std::vector<std::string>{"Home", "<news>"}));
  EXPECT_EQ(shown[1], (std::vector<std::string>{"..", "Daily"}));
  EXPECT_EQ(shown[2], shown[0]);
  EXPECT_EQ(read(out), "http://daily.example/\n");
}

TEST_F(LinkFollow, AnEmptyFavouritesFolderIsSaid) {
  // No Favorites folder is made here. The command still returns 0, and the failure shows in the
  // box.
  EXPECT_EQ(run("[urllist]"), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(b5("找不到 ")), std::string::npos);
}

}  // namespace
