// The symbol table's pages, keys and outcome, from symbol files written
// here (the user's MYSYMBOL.DAT in a settings folder of the test's own) and
// from the shipped phrase file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "editor/core/system_variables.h"
#include "editor/symbols/symbol_table.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"

namespace fs = std::filesystem;

namespace {

std::string B(const char* utf8) { return platform::utf8_to_big5(utf8); }

// A page at a column: its top line, two skipped lines, rows, its bottom.
std::vector<std::string> page(const std::vector<std::string>& rows) {
  std::vector<std::string> lines = {B("┌─ page ─"), "  1  2  3", B("├─")};
  for (const std::string& r : rows) lines.push_back(r);
  lines.push_back(B("└─"));
  return lines;
}

class SymbolTest : public EngineTest {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("scrivane_symbols_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const char* home = std::getenv("SCRIVANE_HOME");
    old_home_ = home ? home : "";
    ::setenv("SCRIVANE_HOME", dir_.c_str(), 1);
    EngineTest::SetUp();
    open_document_lines("a.txt", {""});
  }
  void TearDown() override {
    EngineTest::TearDown();
    ::setenv("SCRIVANE_HOME", old_home_.c_str(), 1);
    fs::remove_all(dir_);
  }
  void write_user_file(const std::vector<std::string>& lines) {
    std::ofstream out(dir_ / "MYSYMBOL.DAT", std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
  }
  std::string pick(const std::string& keys) {
    for (char k : keys) host.key_answers.push_back(k);
    EXPECT_EQ(run("[symbol table]"), 0);
    return command_results.string_value;
  }
  fs::path dir_;
  std::string old_home_;
};

TEST_F(SymbolTest, LetterAndDigitChooseACellAndPagesSitSideBySide) {
  // Two pages on the same lines; the second at column 40.
  std::vector<std::string> left = page({B("， 、 。 ．"), B("甲 乙    丙 丁 戊 己 庚 辛 壬")});
  std::vector<std::string> right = page({B("Ａ Ｂ"), B("Ｃ Ｄ")});
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < left.size(); ++i) {
    std::string l = left[i];
    l.resize(40, ' ');
    lines.push_back(l + right[i]);
  }
  write_user_file(lines);
  EXPECT_EQ(pick("B3"), "NULL");  // an empty cell: nothing chosen, then Esc
  EXPECT_EQ(pick("B4"), B("丙"));
  SystemVariable* last = find_system_variable("LastChar");
  ASSERT_NE(last, nullptr);
  read_system_variable(*last);
  EXPECT_EQ(last->text, B("丙"));
  EXPECT_EQ(pick("B0"), B("壬"));
  EXPECT_EQ(pick("2B2"), B("Ｄ"));  // page 2 typed, then the row
  EXPECT_EQ(pick(""), "NULL");    // Esc
}

TEST(SymbolChooser, TypedPageNumbersWaitOrTakeAtOnce) {
  SymbolChooser c;
  c.pages.assign(5, {0, 0});
  EXPECT_EQ(c.digit(3), SymbolChooser::Step::repaint);  // 5 pages: one digit is enough
  EXPECT_EQ(c.page, 2);
  c.pages.assign(15, {0, 0});
  EXPECT_EQ(c.digit(1), SymbolChooser::Step::start_timer);
  EXPECT_EQ(c.digit(2), SymbolChooser::Step::repaint);
  EXPECT_EQ(c.page, 11);
  c.pages.assign(35, {0, 0});
  EXPECT_EQ(c.digit(1), SymbolChooser::Step::start_timer);
  EXPECT_EQ(c.digit(2), SymbolChooser::Step::start_timer);
  EXPECT_EQ(c.take_typed_page(), SymbolChooser::Step::repaint);  // the timer ran out
  EXPECT_EQ(c.page, 11);
  c.digit(4);
  c.digit(0);
  EXPECT_EQ(c.take_typed_page(), SymbolChooser::Step::nothing);  // no page 40
  EXPECT_EQ(c.page, 11);
  EXPECT_EQ(c.next_page(), SymbolChooser::Step::repaint);
  c.page = 34;
  c.next_page();
  EXPECT_EQ(c.page, 0);
  c.previous_page();
  EXPECT_EQ(c.page, 34);
}

TEST_F(SymbolTest, OkGivesThePreviousSymbolAndThePhraseFileHasPages) {
  const auto kept = symbol_table_window;
  EXPECT_EQ(pick("A2"), B("，"));  // the shipped phrase file's first page
  host.key_answers.clear();
  symbol_table_window = [](SymbolChooser&) { return 1; };  // OK without a choice
  EXPECT_EQ(run("[symbol table]"), 0);
  EXPECT_EQ(command_results.string_value, B("，"));
  symbol_table_window = [](SymbolChooser& c) { return c.digits = "1", 1; };  // digits still pending
  EXPECT_EQ(run("[symbol table]"), 0);
  EXPECT_EQ(command_results.string_value, "NULL");
  // The edit button: the user's file made from the phrase file's symbol part.
  symbol_table_window = [](SymbolChooser&) { return 3; };
  EXPECT_EQ(run("[symbol table]"), 0);
  ASSERT_TRUE(fs::exists(dir_ / "MYSYMBOL.DAT"));
  std::ifstream in(dir_ / "MYSYMBOL.DAT", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\xA2\x7A\xA2\x77"), std::string::npos);
  EXPECT_EQ(text.find("------"), std::string::npos);
  EXPECT_EQ(current_document->name.find("MYSYMBOL.DAT") != std::string::npos, true);
  symbol_table_window = kept;
}

}  // namespace
