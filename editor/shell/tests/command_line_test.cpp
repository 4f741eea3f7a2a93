// Command lines of a first start and of a hand-over from a second start.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/shell/command_line.h"

TEST(CommandLine, FilesAndSwitches) {
  const struct {
    const char* text;
    std::vector<std::string> files;
    bool ok;
  } cases[] = {
      {"", {}, true},
      {"a.txt /tmp/b.txt", {"a.txt", "/tmp/b.txt"}, true},  // a path is no switch
      {"\"my file.txt\"", {"my file.txt"}, true},
      {"/B a.txt \"b c.txt\" 'd'", {"a.txt", "b c.txt", "d"}, true},
      {"/P=start.pro x.txt", {"x.txt"}, true},
      {"/B a.txt \"unclosed", {"a.txt", "unclosed"}, true},  // stops at the end of the text
      {"/Q=1", {}, false},                              // unknown switch
      {"/D=no-bracket", {}, false},
      {"/P=", {}, true},
  };
  for (const auto& c : cases) {
    StartupArguments line;
    EXPECT_EQ(parse_command_line(c.text, line), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(line.file_names, c.files) << c.text;
    }
  }
}

TEST(CommandLine, StartupCommandProfileAndTheTenFileLimit) {
  StartupArguments line;
  ASSERT_TRUE(parse_command_line("/D=[goto 5] /U=me f.txt /D=[x", line));
  EXPECT_EQ(line.startup_command, "[x]");  // a missing ] takes the rest
  EXPECT_EQ(line.user_profile, "me");
  EXPECT_EQ(line.file_names, std::vector<std::string>{"f.txt"});
  ASSERT_TRUE(parse_command_line("/B 1 2 3 4 5 6 7 8 9 10 11", line));
  EXPECT_TRUE(line.batch_mode);
  ASSERT_EQ(line.file_names.size(), 10u);
  EXPECT_EQ(line.file_names.back(), "10");
  // A name that ends with a stray double quote loses it, in a text only.
  ASSERT_TRUE(parse_command_line("/B a.txt\"", line));
  EXPECT_EQ(line.file_names, std::vector<std::string>{"a.txt"});
}

// Program arguments stay the words they were given: a word is a switch only
// when it begins with one, every other word is one whole file name, and
// "--" makes every later word a name.
TEST(CommandLine, ProgramWordsStayWhole) {
  const std::string reproducer = "/tmp/report' /D=[dos touch \"X\"] 'x.txt";
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> files;
    std::string command;  // the /D= command taken
    bool batch;
  } cases[] = {
      {{reproducer}, {reproducer}, "", false},
      {{"/tmp/a b.txt", "/tmp/\"q\".txt", "/tmp/[x] y]"}, {"/tmp/a b.txt", "/tmp/\"q\".txt", "/tmp/[x] y]"}, "", false},
      {{"it's \"both\".txt", "'x'", "\"y\""}, {"it's \"both\".txt", "'x'", "\"y\""}, "", false},
      {{"/B x /D=[dos y]"}, {"/B x /D=[dos y]"}, "", false},  // a path: no switch shape
      {{"/Bx", "/tmp/B=1"}, {"/Bx", "/tmp/B=1"}, "", false},
      {{"/B", "--", "/B", "/D=[dos x]", "--", "-h"}, {"/B", "/D=[dos x]", "--", "-h"}, "", true},
      // The /D= word is command text by nature, read by the text rules.
      {{"/D=[goto 5] a.txt", "b c.txt"}, {"a.txt", "b c.txt"}, "[goto 5]", false},
      {{"/D=[e x.txt][e y.txt]"}, {"[e", "y.txt]"}, "[e x.txt]", false},
  };
  for (const auto& c : cases) {
    StartupArguments args;
    ASSERT_TRUE(parse_program_arguments(c.words, args)) << testing::PrintToString(c.words);
    EXPECT_EQ(args.file_names, c.files) << testing::PrintToString(c.words);
    EXPECT_EQ(args.startup_command, c.command) << testing::PrintToString(c.words);
    EXPECT_EQ(args.batch_mode, c.batch) << testing::PrintToString(c.words);
  }
  // Switch values are the rest of their word, one pair of quotes dropped.
  StartupArguments args;
  ASSERT_TRUE(parse_program_arguments({"/P=/tmp/my job.pro", "/U='anne lee'", "/X=\"a b.xml\""}, args));
  EXPECT_EQ(args.macro_file_name, "/tmp/my job.pro");
  EXPECT_TRUE(args.macro_file_given);
  EXPECT_EQ(args.user_profile, "anne lee");
  EXPECT_EQ(args.xml_file_name, "a b.xml");
  EXPECT_TRUE(args.file_names.empty());
  // A name longer than a text command line's names is not cut.
  const std::string deep = "/tmp/" + std::string(300, 'd') + "/x.txt";
  ASSERT_TRUE(parse_program_arguments({deep}, args));
  EXPECT_EQ(args.file_names, std::vector<std::string>{deep});
  // Wrong switches: the letters are capitals, /B takes no value.
  for (const char* wrong : {"/b", "/Q=1", "/B=1", "/D=no-bracket", "/d=[x]", "/D"})
    EXPECT_FALSE(parse_program_arguments({"a.txt", wrong}, args)) << wrong;
}

// A second start's words go over with each name made absolute; switches
// and "--" stay, and after "--" a switch-shaped word is a name.
TEST(CommandLine, HandoverWordsMakeNamesAbsolute) {
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(handover_words({"/B", "rel.txt", "/tmp/x y.txt", "/P=my.pro", "--", "/B", "--", "it's [x].txt"}),
            (std::vector<std::string>{"/B", cwd + "/rel.txt", "/tmp/x y.txt", "/P=my.pro", "--", "/B", cwd + "/--",
                                      cwd + "/it's [x].txt"}));
}
