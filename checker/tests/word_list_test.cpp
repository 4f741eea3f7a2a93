/*
 * Checks the ignore list and the user list from loading to saving. The library holds both lists;
 * the tests fill them from files in the scratch folder or word by word, then compare search
 * results, saved bytes and error numbers. A search returns the matched length, 0 for no match and
 * -1 when there is no list. Near the end two processes save the same file, where a save has to
 * merge its own changes into what is on disk.
 */
#include "fixture.h"

#include <sys/wait.h>
#include <unistd.h>

namespace orthel_test {
namespace {

class WordLists : public Dictionary {
 protected:
  void SetUp() override {
    Dictionary::SetUp();
    build();
  }
};

TEST_F(WordLists, AddAndDeleteKeepOneCopyAndEmptyListsVanish) {
  EXPECT_EQ(SearchIgnoreDB("abc"), -1) << "no list yet";
  EXPECT_EQ(AddIgnoreWord("abc"), 1);
  EXPECT_EQ(AddIgnoreWord("abc"), 1);
  EXPECT_EQ(SearchIgnoreDB("abc"), 3);
  EXPECT_EQ(SearchIgnoreDB("ab"), 0);
  ASSERT_EQ(SaveIgnoreDB(file("ignore.dct").c_str(), 0), 1);
  EXPECT_EQ(read_file(file("ignore.dct")), "abc\n");
  EXPECT_EQ(DeleteIgnoreWord("abc"), 1);
  EXPECT_EQ(DeleteIgnoreWord("abc"), 1);
  EXPECT_EQ(SearchIgnoreDB("abc"), -1) << "deleting the last word leaves no list";
  // An empty list is not written: the save fails with -236, while a null path returns 1 even now.
  EXPECT_EQ(SaveIgnoreDB(file("ignore2.dct").c_str(), 0), 0);
  EXPECT_EQ(GetBIG5CheckError(), -236);
  EXPECT_EQ(SaveIgnoreDB(nullptr, 0), 1);
}

TEST_F(WordLists, UserWordsMatchAtTheStartOfTheText) {
  // Blanks and tabs around a word are cut and empty lines passed over, which leaves three words:
  // 中文, 中文字 and ab.
  write_file(file("user.dic"), B5("中文\r\n  中文字  \r\n\tab\r\n\r\n"));
  ASSERT_EQ(SelectUserdefDB(file("user.dic").c_str()), 1);
  struct Case {
    std::string text;
    int expected;
  };
  const Case cases[] = {
      {B5("中文字典"), 6}, {B5("中文書"), 4}, {B5("中"), 0}, {B5("英文"), 0}, {"abc", 2}, {"ab", 2}, {"a", 0}, {"b", 0},
  };
  // The longest word that starts the text counts, even if the text's own word goes on: abc gives 2
  // for ab.
  for (const Case& c : cases) EXPECT_EQ(SearchUserdefDB(c.text.c_str()), c.expected) << c.text;
  char out[32];
  // Words are numbered from 0 in sort order, not file order: ab comes last in the file but first
  // here. Numbers outside 0 to 2 give 0.
  ASSERT_EQ(GetUserdefWord(0, out), 1);
  EXPECT_STREQ(out, "ab");
  ASSERT_EQ(GetUserdefWord(2, out), 1);
  EXPECT_EQ(std::string(out), B5("中文字"));
  EXPECT_EQ(GetUserdefWord(3, out), 0);
  EXPECT_EQ(GetUserdefWord(-1, out), 0);
}

TEST_F(WordLists, SaveWritesFileOrderOrSortOrder) {
  write_file(file("user.dic"), "pear\napple\n");
  ASSERT_EQ(SelectUserdefDB(file("user.dic").c_str()), 1);
  ASSERT_EQ(AddUserdefWord("fig"), 1);
  ASSERT_EQ(AddUserdefWord("zest"), 1);
  ASSERT_EQ(DeleteUserdefWord("apple"), 1);
  ASSERT_EQ(SaveUserdefDB(file("stored.dic").c_str(), 0), 1);
  ASSERT_EQ(SaveUserdefDB(file("sorted.dic").c_str(), 1), 1);
  EXPECT_EQ(read_file(file("stored.dic")), "pear\nfig\nzest\n");
  EXPECT_EQ(read_file(file("sorted.dic")), "fig\npear\nzest\n");
  EXPECT_EQ(SearchUserdefDB("zesty"), 4);
  EXPECT_EQ(SearchUserdefDB("apple"), 0);
}

TEST_F(WordLists, LoadRules) {
  struct Case {
    const char* name;
    bool ignore;
    std::string content;
    int result, error;
    int search;  // SearchIgnoreDB / SearchUserdefDB of "word" afterwards
  };
  const std::string long_word(32, 'x');
  // A refused file leaves no list at all, not even the word from its first line, hence -1. A
  // single Big5 character is only skipped: the load succeeds, -505 stays as a warning and word is
  // found with length 4.
  const Case cases[] = {
      {"user file of 2 bytes", false, "ab", 1, 0, -1},
      {"ignore word of 32 bytes", true, "word\n" + long_word + "\n", 0, -502, -1},
      {"user word of 32 bytes", false, "word\n" + long_word + "\n", 0, -504, -1},
      {"ignore file of 64 KB", true, "word\n" + std::string(65536, 'a'), 0, -501, -1},
      {"user file of 256 KB", false, "word\n" + std::string(262144, 'a'), 0, -503, -1},
      {"single Big5 character skipped", false, "word\n" + B5("中") + "\n", 1, -505, 4},
      {"ignore list", true, "other\nword\n", 1, 0, 4},
  };
  for (const Case& c : cases) {
    write_file(file("list.dic"), c.content);
    int r = c.ignore ? SelectIgnoreDB(file("list.dic").c_str()) : SelectUserdefDB(file("list.dic").c_str());
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(GetBIG5CheckError(), c.error) << c.name;
    EXPECT_EQ(c.ignore ? SearchIgnoreDB("word") : SearchUserdefDB("word"), c.search) << c.name;
    // Empties both lists, since a word left from this case would spoil the -1 that the next one
    // may expect.
    SelectUserdefDB(nullptr);
    DeleteIgnoreWord("word");
    DeleteIgnoreWord("other");
  }
  EXPECT_EQ(SelectIgnoreDB(file("missing.dic").c_str()), 0);
  EXPECT_EQ(GetBIG5CheckError(), -430);
  EXPECT_EQ(SelectUserdefDB(file("missing.dic").c_str()), 0);
  EXPECT_EQ(GetBIG5CheckError(), -440);
  // What is no plain file is refused at once: a FIFO would block the load
  // (and a device such as /dev/zero never end it).
  int result = -1;
  EXPECT_TRUE(ends_without_a_writer(file("pipe"), [&](const char* path) { result = SelectUserdefDB(path); }));
  // result started at -1, so 0 shows that the call ran and refused the FIFO.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(GetBIG5CheckError(), -440);
}

TEST_F(WordLists, AWordTheFileCouldNotHoldIsRefusedAtEntry) {
  ASSERT_EQ(AddUserdefWord("fine"), 1);
  EXPECT_EQ(AddUserdefWord(std::string(32, 'x').c_str()), 0);
  EXPECT_EQ(GetBIG5CheckError(), -504);
  // A line feed inside a word would turn it into two lines in the saved file.
  EXPECT_EQ(AddUserdefWord("two\nlines"), 0);
  EXPECT_EQ(AddIgnoreWord(std::string(32, 'y').c_str()), 0);
  EXPECT_EQ(GetBIG5CheckError(), -502);
  EXPECT_EQ(AddUserdefWord(std::string(31, 'x').c_str()), 1);
  // The saved list loads again.
  ASSERT_EQ(SaveUserdefDB(file("user.dic").c_str(), 1), 1);
  EXPECT_EQ(SelectUserdefDB(file("user.dic").c_str()), 1);
  EXPECT_EQ(SearchUserdefDB("fine"), 4);
}

TEST_F(WordLists, AdditionsStopAtTheListLimit) {
  std::string content;
  // Each line takes 26 + 5 + 1 = 32 bytes. The loop stops at 2,047 lines or 65,504 bytes, which
  // leaves 32: room for a word of 31 bytes, the longest allowed, and its line feed.
  for (int i = 0; content.size() + 64 <= 65536; ++i) content += std::string(26, 'a') + std::to_string(10000 + i) + "\n";
  // 65,536 - content.size() bytes are left: one more word fits exactly, then none.
  std::size_t left = 65536 - content.size();
  ASSERT_GT(left, 1u);
  ASSERT_LE(left, 32u);
  content.pop_back();  // the file must stay below 64 KB: the last line has no LF
  write_file(file("ignore.dct"), content);
  ASSERT_EQ(SelectIgnoreDB(file("ignore.dct").c_str()), 1);
  EXPECT_EQ(AddIgnoreWord(std::string(left - 1, 'z').c_str()), 1);
  EXPECT_EQ(AddIgnoreWord("q"), 0);
  EXPECT_EQ(GetBIG5CheckError(), -501);
}

// Two programs that loaded the same list each change it and save it at
// once: each writes back only what it changed, so both changes stay.
TEST_F(WordLists, TwoProgramsSavingOneListKeepEachOthersWords) {
  write_file(file("user.dic"), B5("中文\n天氣\nkeep\n"));
  struct Program {
    std::vector<std::string> add, remove;
  };
  const Program programs[] = {{{B5("高興"), "alpha"}, {B5("天氣")}}, {{B5("今天")}, {}}};
  // ready carries a byte from each child to the parent, go carries one from the parent to each
  // child.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (const Program& p : programs) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit(), so it does not run TearDown() and delete the folder the
    // others still use.
    if (pid == 0) {
      bool ok = SelectUserdefDB(file("user.dic").c_str()) == 1;
      for (const std::string& w : p.add) ok = ok && AddUserdefWord(w.c_str()) == 1;
      for (const std::string& w : p.remove) ok = ok && DeleteUserdefWord(w.c_str()) == 1;
      char byte = 'r';
      ok = ok && ::write(ready[1], &byte, 1) == 1 && ::read(go[0], &byte, 1) == 1;
      ok = ok && SaveUserdefDB(file("user.dic").c_str(), 0) == 1;
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  // Both have loaded the list before either saves.
  char byte = 0;
  // A child that loaded after the other's save would start from the new list, and a lost change
  // would not show.
  for (std::size_t k = 0; k < children.size(); ++k) ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const char go_bytes[2] = {'g', 'g'};
  ASSERT_EQ(::write(go[1], go_bytes, 2), 2);
  for (const pid_t pid : children) {
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);

  ASSERT_EQ(SelectUserdefDB(file("user.dic").c_str()), 1);
  for (const std::string& w : {B5("中文"), std::string("keep"), B5("高興"), std::string("alpha"), B5("今天")})
    EXPECT_EQ(SearchUserdefDB(w.c_str()), static_cast<int>(w.size())) << w;
  // The second child still had 天氣 loaded when it saved, but it had not added the word itself, so
  // it must not write it back.
  EXPECT_EQ(SearchUserdefDB(B5("天氣").c_str()), 0) << "the one deleted stays deleted";
  // This program's own save then keeps what is on disk too.
  ASSERT_EQ(AddUserdefWord("omega"), 1);
  // Adds late on disk behind the loaded list. The save must keep it beside omega and also take it
  // into memory, which the search shows.
  write_file(file("user.dic"), read_file(file("user.dic")) + "late\n");
  ASSERT_EQ(SaveUserdefDB(file("user.dic").c_str(), 0), 1);
  EXPECT_EQ(SearchUserdefDB("late"), 4);
  EXPECT_NE(read_file(file("user.dic")).find("omega\n"), std::string::npos);
}

}  // namespace
}  // namespace orthel_test
