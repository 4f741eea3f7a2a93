// Phrase input against phrase files written here, and the converters of
// numbers, amounts, dates, times and full-width text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/command/variables.h"
#include "editor/links/main_ini.h"
#include "editor/phrase/phrase.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"

namespace fs = std::filesystem;

namespace {

std::string B(const char* utf8) { return platform::utf8_to_big5(utf8); }

// Gives a test its own folder, settings home and pair of phrase files, and a document with one
// empty line to type into.
class PhraseTest : public EngineTest {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() / ("scrivane_phrase_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    // Settings of the test's own: the PHRASE section starts empty.
    const char* home = std::getenv("SCRIVANE_HOME");
    old_home_ = home ? home : "";
    ::setenv("SCRIVANE_HOME", (dir_ / "home").c_str(), 1);
    // The base set-up runs with SCRIVANE_HOME already pointing into the test's folder.
    EngineTest::SetUp();
    // The lines cover the forms an entry can take: with and without brackets, a blank inside the
    // key, one key twice on a line, text that looks like commands, a menu key with a star, a key
    // of exactly 30 characters, and an unclosed bracket.
    write("main.dat",
          ";; a comment\r\n"
          "------ symbols end\r\n"
          "(addr) <台北市,台中市,高雄市>\r\n"
          "tks 謝謝\r\n"
          "(my addr) <我家>\r\n"
          "(twice) <一> (twice) <二,三>\r\n"
          "(Case) <大寫>\r\n"
          "(q) <say \"hi\"][beep][e x.txt] %String>\r\n"
          "(*color) <紅,綠,藍>\r\n"
          "(abcdefghijklmnopqrstuvwxyz0123) <long>\r\n"
          "(unclosed <x\r\n"
          "#include <sub.dat>\r\n");
    // Includes both its includer and itself, so loading has to cope with a circle.
    write("sub.dat", "(sub) <included>\r\n#include <main.dat>\r\n#include <sub.dat>\r\n");
    editor_options.phrase_file = (dir_ / "main.dat").string();
    open_document_lines("a.txt", {""});
  }
  void TearDown() override {
    ::chmod((dir_ / "sub.dat").c_str(), 0644);
    // The base is taken down while the folder still exists; the folder goes last.
    EngineTest::TearDown();
    ::setenv("SCRIVANE_HOME", old_home_.c_str(), 1);
    fs::remove_all(dir_);
  }
  // Replaces the whole file. Binary mode keeps the CR LF ends as they are written here.
  void write(const std::string& name, const char* utf8) {
    std::ofstream(dir_ / name, std::ios::binary) << B(utf8);
  }
  // [getphrase key]: %String, with %Found as given.
  std::string get(const std::string& key, int* found = nullptr) {
    EXPECT_EQ(run("[getphrase " + key + "]"), 0) << key;
    if (found) *found = command_results.found;
    return command_results.string_value;
  }
  // The first line of the current document, where [phrase] types its text.
  std::string typed() { return document_text(current_document)[0]; }
  fs::path dir_;
  std::string old_home_;
};

TEST_F(PhraseTest, ConvertersWriteTheChineseForms) {
  run("[getphrase x]");  // loads the settings
  // Dates without a number of their own now come out in Chinese numerals; a number after the key,
  // as in "1999/4/1 1", overrides this for one call.
  phrase_settings().date = 3;
  const struct {
    const char* key;
    const char* result;
  } cases[] = {
      {"1999/4/1", "一九九九年四月一日"},
      {"1999/4/1 1", "1999年4月1日"},
      {"1999/4/1 2", "１９９９年４月１日"},
      {"4/1 1", "4月1日"},
      {"12:30", "12點30分"},
      {"12:30:05 3", "十二點三十分五秒"},
      {"12.5", "十二點五"},
      {"`10010", "一萬零一十"},
      {"`100", "一百"},
      {"`10", "十"},
      {"@1230", "一二三零"},
      {"$12", "壹拾貳元整"},
      {"$0.5", "零元伍角整"},
      {"$1001", "壹仟零壹元整"},
      {"$100000", "壹拾萬元整"},
      {"$3.05", "參元伍分整"},
      {"$7.00", "柒元整"},
      {"~Ab1 (x)", "Ａｂ１　（ｘ）"},
  };
  for (const auto& c : cases) {
    // Starts at a value the command does not give, so a result that was not stored cannot pass.
    int found = -1;
    EXPECT_EQ(get(c.key, &found), B(c.result)) << c.key;
    EXPECT_EQ(found, 1) << c.key;
  }
  int found = -1;
  EXPECT_EQ(get("nothing here", &found), "");
  EXPECT_EQ(found, 0);
  // Seventeen digits are refused with a return code, not with an empty result.
  EXPECT_EQ(run("[getphrase `12345678901234567]"), 64);
  // NUM decides how a plain number is written.
  EXPECT_EQ(run("[set phrasedigit 2]"), 0);
  EXPECT_EQ(get("12"), B("一二"));
  // The set command also has to store its value in the settings file.
  EXPECT_EQ(main_ini_string("PHRASE", "NUM"), "2");
  EXPECT_EQ(run("[set phrasedigit off]"), 0);
  // With conversion off a plain number counts as not found.
  EXPECT_EQ(get("12", &found), "");
  EXPECT_EQ(found, 0);
}

TEST_F(PhraseTest, APhraseExpandsOrOffersItsChoices) {
  EXPECT_EQ(get("addr 2"), B("台中市"));
  EXPECT_EQ(get("tks"), B("謝謝"));
  EXPECT_EQ(get("my addr"), B("我家"));
  // The first entry gives 一 and the second 二 and 三, so the third item is in the second entry.
  EXPECT_EQ(get("twice 3"), B("三"));  // entries of one key share their items
  EXPECT_EQ(get("sub"), B("included"));  // from the included file
  EXPECT_EQ(get("case"), B("大寫"));
  int found = -1;
  // Thirty characters reach PHRASE_KEY_LIMIT, so this key cannot match though it is in the file.
  EXPECT_EQ(get("abcdefghijklmnopqrstuvwxyz0123", &found), "");
  EXPECT_EQ(found, 0);
  // The choice list: the key 3 chooses the third.
  host.key_answers.push_back('3');
  EXPECT_EQ(run("[phrase addr]"), 0);
  EXPECT_EQ(typed(), B("高雄市"));
  ASSERT_FALSE(host.questions.empty());
  EXPECT_NE(host.questions.back().find(B("1> 台北市")), std::string::npos);
  EXPECT_EQ(run("[phrase addr 2]"), 0);
  EXPECT_EQ(typed(), B("高雄市台中市"));
  // Escape at the list chooses nothing.
  EXPECT_EQ(get("addr", &found), "");
  EXPECT_EQ(found, 0);
}

TEST_F(PhraseTest, PhraseTextIsTypedNeverRun) {
  EXPECT_EQ(run("[phrase q]"), 0);
  EXPECT_EQ(typed(), "say \"hi\"][beep][e x.txt] %String");
  // Had the text been run, its [e x.txt] would have opened a second document.
  EXPECT_EQ(document_count, 1);
}

TEST_F(PhraseTest, ChoiceMenusFillTheirVariables) {
  int found = -1;
  EXPECT_EQ(get("*color 2", &found), B("綠"));
  EXPECT_EQ(found, 1);
  ASSERT_NE(find_user_variable("@cf3"), nullptr);
  // The third choice is stored too, though the call asked for the second.
  EXPECT_EQ(find_user_variable("@cf3")->text, B("藍"));
  // With neither a number nor an answer waiting, a menu gives the word NULL and not an empty text.
  EXPECT_EQ(get("*color", &found), "NULL");
  EXPECT_EQ(found, 0);
}

TEST_F(PhraseTest, FilesAreReloadedWhenChangedAndCaseCanMatter) {
  ::chmod((dir_ / "sub.dat").c_str(), 0444);  // read-only files are read too
  EXPECT_EQ(get("sub"), B("included"));
  write("main.dat", "(new) <新的>\r\n(Case) <大寫>\r\n");
  // Pushes the write time on, since two writes close together could carry the same time and the
  // change would go unnoticed.
  fs::last_write_time(dir_ / "main.dat", fs::last_write_time(dir_ / "main.dat") + std::chrono::seconds(5));
  EXPECT_EQ(get("new"), B("新的"));
  int found = -1;
  // The new main file has no include line, so the entries of sub.dat must be gone.
  EXPECT_EQ(get("sub", &found), "");
  EXPECT_EQ(run("[set phrasecase exact]"), 0);
  EXPECT_EQ(get("case", &found), "");
  EXPECT_EQ(found, 0);
  EXPECT_EQ(get("Case"), B("大寫"));
  EXPECT_EQ(main_ini_string("PHRASE", "CASE"), "1");
}

}  // namespace
