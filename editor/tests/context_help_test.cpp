// [contexthelp]: the help text opened at a command, a set option or a
// system variable, a user macro at its definition, and [position 1] back.
// The help text lists every built-in command and system variable.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "editor/command/command_table.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/links/save_quit.h"
#include "engine_fixture.h"
#include "platform/codec.h"

namespace fs = std::filesystem;

namespace {

class ContextHelp : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = fs::temp_directory_path() / ("ctxhelp_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // Words with "%" come from a file: typed or as arguments they would be expanded.
    std::ofstream(dir_ / "words.txt", std::ios::binary) << "x = %Lines\r\n%Nosuch %1 %local\r\n";
  }
  void TearDown() override {
    EngineTest::TearDown();
    fs::remove_all(dir_);
  }
  std::string words() { return (dir_ / "words.txt").string(); }
  fs::path dir_;
  std::string current_text() {
    commit_current_line();
    return std::string(line_buffer, static_cast<std::size_t>(line_length));
  }
  bool current_is(const char* base) {
    return current_document && fs::path(current_document->name).filename() == base;
  }
};

TEST_F(ContextHelp, OpensTheHelpTextAtTheTopicAndGoesBack) {
  ASSERT_EQ(run("[e notes.txt][line 1]'hello'"), 0);
  ASSERT_EQ(run("[contexthelp mark block]"), 0);
  ASSERT_TRUE(current_is("scrivane.txt"));
  EXPECT_EQ(current_text().rfind("[mark block]", 0), 0u) << current_text();
  EXPECT_NE(message_line.shown.find("Alt-End"), std::string::npos);
  // The word under the cursor (an argument "%Line" would be expanded).
  ASSERT_EQ(run("[e " + words() + "][line 1][column 7]"), 0);
  ASSERT_EQ(run("[contexthelp]"), 0);
  EXPECT_EQ(current_text().rfind("%Lines ", 0), 0u) << current_text();
  ASSERT_EQ(run("[contexthelp set sound on]"), 0);
  EXPECT_EQ(current_text().rfind(". set SOUND ", 0), 0u) << current_text();
  // [position 1] goes back to where the last question was asked.
  ASSERT_EQ(run("[e notes.txt][column 3][contexthelp line]"), 0);
  EXPECT_EQ(current_text().rfind("[line]", 0), 0u) << current_text();
  ASSERT_EQ(run("[position 1]"), 0);
  EXPECT_TRUE(current_is("notes.txt"));
  EXPECT_EQ(current_document->cursor_column, 2);
}

TEST_F(ContextHelp, UnknownTopicsSayWhatTheyAre) {
  ASSERT_EQ(run("[e " + words() + "][line 2]"), 0);
  const int open = document_count;
  ASSERT_EQ(run("[column 3][contexthelp]"), 0);
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_NE(host.boxes.back().find("System Variable. Not Found!"), std::string::npos);
  EXPECT_EQ(document_count, open) << "the help text is closed again";
  ASSERT_EQ(run("[column 10][contexthelp]"), 0);
  EXPECT_NE(host.boxes.back().find("Arguments Variable"), std::string::npos);
  ASSERT_EQ(run("[column 14][contexthelp]"), 0);
  EXPECT_NE(host.boxes.back().find("Local Variable"), std::string::npos);
}

TEST_F(ContextHelp, AUserMacroOpensAtItsDefinition) {
  const fs::path dir = dir_;
  std::ofstream(dir / "mine.pro") << ";; my keys\ndef other=[%o=1]\ndef greet=[%g=1]\n";
  ASSERT_EQ(run("[e notes.txt][m " + (dir / "mine.pro").string() + "]"), 0);
  ASSERT_EQ(run("[contexthelp greet]"), 0);
  ASSERT_TRUE(current_is("mine.pro"));
  EXPECT_EQ(current_text(), "def greet=[%g=1]");
}

TEST(HelpText, ListsEveryCommandAndSystemVariable) {
  std::ifstream in(fs::path(SCRIVANE_BIN_DIR) / "scrivane.txt", std::ios::binary);
  std::ostringstream big5;
  big5 << in.rdbuf();
  const std::string text = platform::big5_to_utf8(big5.str());
  std::set<std::string> lines;
  std::istringstream split(text);
  for (std::string line; std::getline(split, line);) lines.insert(line.substr(0, line.find("  ")));
  for (int i = 0; command_table[i].keyword; ++i) {
    const std::string entry = "[" + std::string(command_table[i].keyword) + "]";
    EXPECT_TRUE(lines.count(entry)) << entry << " has no line in the help text";
  }
  for (const SystemVariable& v : system_variables) {
    std::string name = v.name;
    if (name[0] == '^') name.erase(0, 1);  // a row for every name that begins so
    const std::string entry = "%" + name;
    EXPECT_TRUE(lines.count(entry)) << entry << " has no line in the help text";
  }
}

}  // namespace
