// Tree files into trees, and the words of [treeview].
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "editor/tests/engine_fixture.h"
#include "editor/treeview/tree_view.h"

namespace fs = std::filesystem;

namespace {

// Each item as "level:text".
std::vector<std::string> shape(const TreeFile& t) {
  // Checks the tree parser on literal text, then the [treeview] command with a hook that records
  // the request instead of opening a window. The helpers flatten a parsed tree into strings, one
  // giving levels and the other parents, so that a whole tree is compared at once. The command
  // tests read the recorded request after each run, so an expectation belongs to the run just
  // before it.
  std::vector<std::string> out;
  for (const TreeItem& i : t.items) out.push_back(std::to_string(i.level) + ":" + i.text);
  return out;
}

std::vector<std::string> parents(const TreeFile& t) {
  std::vector<std::string> out;
  // Parents are stored as indexes into the same items, with a negative index for a top-level line,
  // shown here as "-".
  for (const TreeItem& i : t.items) out.push_back(i.parent < 0 ? "-" : t.items[static_cast<std::size_t>(i.parent)].text);
  return out;
}

TEST(TreeFile, IndentationMakesTheTree) {
  // The input also holds what must leave no item: a comment line, the title, an empty line and one
  // of blanks only. The text after ;; is cut from b together with the blank before it.
  const TreeFile t = parse_tree_text(
      "; a comment line\r\n"
      "TITLE=Parts\r\n"
      "a\r\n"
      "    b ;; a comment\r\n"
      "        c\r\n"
      "  d\r\n"
      "\r\n"
      "   \t\r\n"
      "e\r\n"
      "    f\r\n"
      "        g\r\n"
      "      h\r\n");
  EXPECT_EQ(t.caption, "Parts");
  EXPECT_EQ(shape(t), (std::vector<std::string>{"0:a", "1:b", "2:c", "0:d", "0:e", "1:f", "2:g", "1:h"}));
  // 0, 4, 8 then 2: a sibling of the first; 0, 4, 8 then 6: of the one at 4.
  EXPECT_EQ(parents(t), (std::vector<std::string>{"-", "a", "b", "-", "-", "e", "f", "e"}));
}

TEST(TreeFile, ALine32LevelsDeepIsSkipped) {
  std::string text;
  // Each line is indented one column more than the last, so x0 to x32 ask for levels 0 to 32, and
  // x32 is one too deep.
  for (int level = 0; level <= 32; ++level) text += std::string(static_cast<std::size_t>(level), ' ') + "x" + std::to_string(level) + "\n";
  text += "  back\n";
  const TreeFile t = parse_tree_text(text);
  ASSERT_EQ(t.items.size(), 33u);  // x0 .. x31, then back
  EXPECT_EQ(t.items[31].level, 31);
  EXPECT_EQ(t.items[32].text, "back");
  // An indent of 2 equals that of x2, so the line returns to level 2 although the line before it
  // was skipped.
  EXPECT_EQ(t.items[32].level, 2);
  // A line indented less than a top-level item stays at the top level.
  EXPECT_EQ(shape(parse_tree_text("    a\n  b\n")), (std::vector<std::string>{"0:a", "0:b"}));
}

class TreeViewCommand : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    file_ = fs::temp_directory_path() / ("scrivane_tree_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file_) << "TITLE=From file\none\n  two\n";
    // The lambda captures nothing, so the request has to go into a static member.
    treeview_window = [](const TreeViewRequest& r) { last = r; };
  }
  void TearDown() override {
    treeview_window = nullptr;
    fs::remove(file_);
    EngineTest::TearDown();
  }
  static TreeViewRequest last;
  fs::path file_;
};
TreeViewRequest TreeViewCommand::last;

TEST_F(TreeViewCommand, WordsGiveCaptionOptionsAndGeometry) {
  const std::string f = file_.string();
  EXPECT_EQ(run("[treeview " + f + " Parts]"), 0);
  EXPECT_EQ(last.caption, "From file");  // without options the third word is no caption
  EXPECT_EQ(last.tree.items.size(), 2u);
  EXPECT_EQ(run("[treeview " + f + " Parts /expand]"), 0);
  EXPECT_EQ(last.caption, "Parts");
  EXPECT_TRUE(last.expand);
  // /WC takes width and height and centres the window, while /W below takes x, y, width and
  // height.
  EXPECT_EQ(run("[treeview " + f + " /WC=300,200]"), 0);
  EXPECT_TRUE(last.centred);
  EXPECT_EQ(last.width, 300);
  EXPECT_EQ(last.height, 200);
  // The capital E shows that the case of an option's letters does not matter.
  EXPECT_EQ(run("[treeview " + f + " /W=10,20,300,200 /Expand]"), 0);
  EXPECT_EQ(last.x, 10);
  EXPECT_EQ(last.y, 20);
  EXPECT_EQ(last.width, 300);
  EXPECT_TRUE(last.expand);
  EXPECT_EQ(run("[treeview]"), ERR_BAD_COMMAND);
  EXPECT_EQ(run("[treeview /no/such/file.txt]"), ERR_BAD_COMMAND);
  // The command fails for a missing file, yet the recorded request carries the file_missing mark
  // and the message box names the path.
  EXPECT_TRUE(last.file_missing);
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_NE(host.boxes.back().find("/no/such/file.txt"), std::string::npos);
}

}  // namespace
