// Folder bookmarks in CD_WHERE.LST and deleting files to the trash (a trash
// folder of the test's own: XDG_DATA_HOME points into a temp folder).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/bookmarks/bookmarks.h"
#include "editor/core/system_variables.h"
#include "editor/listings/listing_services.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary mode, so comparing two results also covers the "\r\n" line ends that
// write_bookmarks puts out.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a fresh tree under a name holding the process id, with the settings and trash
// folders inside it. There are eleven "d" folders, one more than the bookmark slots, so a test can
// overflow the list.
class BookmarkTest : public EngineTest {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("scrivane_bookmarks_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "data");
    for (int i = 1; i <= 11; ++i) fs::create_directories(root_ / ("d" + std::to_string(i)));
    const char* home = std::getenv("SCRIVANE_HOME");
    old_home_ = home ? home : "";
    ::setenv("SCRIVANE_HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    old_cwd_ = fs::current_path();
    // By now both environment variables point into root_, so the base fixture starts with the
    // temporary folders in place.
    EngineTest::SetUp();
    open_document_lines("a.txt", {"x"});
  }
  void TearDown() override {
    EngineTest::TearDown();
    // The hook is a global that outlives the fixture; left set, it would carry over into the next
    // test.
    move_to_trash = nullptr;
    // The tests leave the process inside root_, so it steps out before the tree is removed.
    fs::current_path(old_cwd_);
    ::setenv("SCRIVANE_HOME", old_home_.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(root_);
  }
  // Also leaves the process in that folder afterwards; tests that care where they start set the
  // folder again.
  int here_in(int folder, const std::string& command = "[here]") {
    fs::current_path(root_ / ("d" + std::to_string(folder)));
    return run(command);
  }
  // Builds the expected list line with slots counted from 1: line(3, 7) is "3> " plus the path of
  // d7, and line(10, 11) starts with "A".
  std::string line(int slot, int folder) const {
    const char key = slot < 10 ? static_cast<char>('0' + slot) : 'A';
    return std::string(1, key) + "> " + (root_ / ("d" + std::to_string(folder))).string();
  }
  fs::path list() const { return root_ / "home" / "CD_WHERE.LST"; }
  fs::path root_, old_cwd_;
  std::string old_home_;
};

// With ten lines stored, a plain [here] falls back to the last slot, so the eleventh call
// overwrites the line of d10 with d11.
TEST_F(BookmarkTest, ElevenHeresKeepTenTheLastInSlotA) {
  for (int i = 1; i <= 11; ++i) ASSERT_EQ(here_in(i), 0);
  const std::vector<std::string> lines = read_bookmarks();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], line(1, 1));
  EXPECT_EQ(lines[8], line(9, 9));
  EXPECT_EQ(lines[9], line(10, 11));
  EXPECT_NE(host.message_line.find(platform::utf8_to_big5("記錄目錄 --> ")), std::string::npos);
}

TEST_F(BookmarkTest, NumberedHereReplacesOrAppends) {
  for (int i = 1; i <= 5; ++i) here_in(i);
  ASSERT_EQ(here_in(7, "[here 3]"), 0);
  EXPECT_EQ(read_bookmarks()[2], line(3, 7));
  ASSERT_EQ(here_in(8, "[here 0]"), 0);
  EXPECT_EQ(read_bookmarks()[0], line(1, 8));
  // A number past the list adds a line; the tenth slot too.
  ASSERT_EQ(here_in(9, "[here 10]"), 0);
  // Five lines exist and 10 is beyond them, so the slot stays at the end of the list: the new line
  // gets key 6, not A.
  EXPECT_EQ(read_bookmarks().size(), 6u);
  EXPECT_EQ(read_bookmarks()[5], line(6, 9));
  // Past the tenth slot: refused, the list unchanged, nothing said of it.
  const std::string before = slurp(list());
  host.message_line.clear();
  EXPECT_EQ(here_in(10, "[here 11]"), ERR_BAD_COMMAND);
  EXPECT_EQ(slurp(list()), before);
  EXPECT_EQ(host.message_line.find(platform::utf8_to_big5("記錄目錄")), std::string::npos);
}

TEST_F(BookmarkTest, AListThatCannotBeWrittenIsAFailure) {
  // The atomic write cannot replace a folder with a file, so cmd_here fails before it reaches its
  // message.
  fs::create_directories(list());  // a folder where the file should be
  host.message_line.clear();
  EXPECT_EQ(here_in(1), ERR_CANNOT_WRITE_FILE);
  EXPECT_EQ(host.message_line.find(platform::utf8_to_big5("記錄目錄")), std::string::npos);
}

TEST_F(BookmarkTest, RetGoesToTheChosenBookmark) {
  fs::current_path(root_);
  EXPECT_EQ(run("[ret]"), 0);  // no list: nothing happens
  EXPECT_EQ(fs::current_path(), root_);
  for (int i = 1; i <= 3; ++i) here_in(i);
  fs::current_path(root_);
  EXPECT_EQ(run("[ret]"), 0);
  EXPECT_EQ(fs::current_path(), root_ / "d3");
  EXPECT_EQ(run("[ret 0]"), 0);
  EXPECT_EQ(fs::current_path(), root_ / "d1");
  EXPECT_EQ(run("[ret 2]"), 0);
  EXPECT_EQ(fs::current_path(), root_ / "d2");
  // A number past the list leaves the default choice, the last line: with three bookmarks, 99
  // means d3.
  EXPECT_EQ(run("[ret 99]"), 0);
  EXPECT_EQ(fs::current_path(), root_ / "d3");
  // A line without a blank, and a folder that is gone.
  std::ofstream(list(), std::ios::binary) << "1>nothing\r\n2> " << (root_ / "gone").string() << "\r\n";
  // Without a blank cmd_ret returns 0 before it tries to change folder, while the missing folder
  // below makes cmd_cd fail.
  EXPECT_EQ(run("[ret 1]"), 0);
  EXPECT_EQ(fs::current_path(), root_ / "d3");
  EXPECT_NE(run("[ret 2]"), 0);
  EXPECT_EQ(fs::current_path(), root_ / "d3");
}

TEST_F(BookmarkTest, DeletionGoesToTheTrashAndFilesOfDelGoAtOnce) {
  move_to_trash = move_to_user_trash;
  fs::current_path(root_);
  std::ofstream(root_ / "a.bak") << "a";
  std::ofstream(root_ / "b.bak") << "b";
  fs::create_directories(root_ / "old" / "inner");
  const fs::path trash = root_ / "data" / "Trash" / "files";
  EXPECT_EQ(run("[xdel a.bak]"), 0);
  EXPECT_FALSE(fs::exists(root_ / "a.bak"));
  EXPECT_TRUE(fs::exists(trash / "a.bak"));
  EXPECT_EQ(command_results.error, 0);
  EXPECT_EQ(run("[del b.bak]"), 0);
  EXPECT_FALSE(fs::exists(root_ / "b.bak"));
  EXPECT_FALSE(fs::exists(trash / "b.bak"));
  EXPECT_EQ(run("[erase old]"), 0);  // a folder goes to the trash
  EXPECT_TRUE(fs::exists(trash / "old" / "inner"));
  // fs::remove returns false for a missing name, so the failure shows in command_results.error
  // while run still gives 0.
  EXPECT_EQ(run("[del missing.bak]"), 0);
  EXPECT_EQ(command_results.error, 1);
  EXPECT_EQ(run("[xdel]"), 0);  // from a macro only %Error says it
  EXPECT_EQ(command_results.error, 1);
}

TEST_F(BookmarkTest, WithoutATrashNothingIsDeletedForGood) {
  move_to_trash = nullptr;
  fs::current_path(root_);
  std::ofstream(root_ / "keep.txt") << "k";
  fs::create_directories(root_ / "folder");
  EXPECT_EQ(run("[xdel keep.txt]"), 0);
  EXPECT_EQ(command_results.error, 1);
  EXPECT_TRUE(fs::exists(root_ / "keep.txt"));
  EXPECT_NE(host.message_line.find("keep.txt"), std::string::npos);
  // The folder is empty, so a plain fs::remove would succeed; it survives because folders take the
  // trash route under [del] too.
  EXPECT_EQ(run("[del folder]"), 0);
  EXPECT_EQ(command_results.error, 1);
  EXPECT_TRUE(fs::exists(root_ / "folder"));
}

}  // namespace
