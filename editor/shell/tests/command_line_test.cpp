// Command lines of a first start and of a hand-over from a second start.
#include <gtest/gtest.h>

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
  EXPECT_EQ(join_arguments({"a", "b c"}), "a \"b c\"");
}
