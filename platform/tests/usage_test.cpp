#include "platform/usage.h"

#include <gtest/gtest.h>

namespace {

using platform::UsageAsk;

// One-letter switches, and "--" as the end of them.
bool one_letter(std::string_view w) { return w.size() == 2; }

TEST(Usage, HelpWrongSwitchesAndWordsLeftToTheProgram) {
  struct Case {
    std::vector<std::string> words;
    bool one_letter_switches;
    UsageAsk ask;
    const char* word;
  };
  const Case cases[] = {
      {{}, false, UsageAsk::none, ""},
      {{"--help"}, false, UsageAsk::help, "--help"},
      {{"a.txt", "-h"}, false, UsageAsk::help, "-h"},
      // Help wins over a wrong switch before it.
      {{"--bogus", "--help"}, false, UsageAsk::help, "--help"},
      {{"--bogus", "a.txt"}, false, UsageAsk::wrong_switch, "--bogus"},
      {{"-x"}, false, UsageAsk::wrong_switch, "-x"},
      {{"-x", "-y"}, false, UsageAsk::wrong_switch, "-x"},
      // The program's own "-" switches, paths, "/" switches and "-" alone.
      {{"a.bin", "-r", "-P"}, true, UsageAsk::none, ""},
      {{"a.bin", "--r"}, true, UsageAsk::wrong_switch, "--r"},
      {{"/tmp/a.txt", "/B", "/D=[x]", "-", "x-y"}, false, UsageAsk::none, ""},
      // "--" ends the switches of a program that takes it: later words are
      // names, "-h" and "--help" too. To another program it is wrong.
      {{"--", "-h", "--bogus"}, true, UsageAsk::none, ""},
      {{"a.txt", "--", "--help"}, true, UsageAsk::none, ""},
      {{"--x", "--", "-h"}, true, UsageAsk::wrong_switch, "--x"},
      {{"--", "a.txt"}, false, UsageAsk::wrong_switch, "--"},
      // Only the whole word counts.
      {{"--helper", "-hx"}, true, UsageAsk::wrong_switch, "--helper"},
  };
  for (const Case& c : cases) {
    const auto check = platform::check_usage_words(c.words, c.one_letter_switches ? one_letter : nullptr);
    EXPECT_EQ(check.ask, c.ask) << testing::PrintToString(c.words);
    EXPECT_EQ(check.word, c.word) << testing::PrintToString(c.words);
  }
}

TEST(Usage, AnswersWithTheExitStatus) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::answer_usage({UsageAsk::help, "-h"}, "prog", "usage: prog FILE\n"), 0);
  EXPECT_EQ(platform::answer_usage({UsageAsk::wrong_switch, "-q"}, "prog", "usage: prog FILE\n"), 2);
  EXPECT_EQ(platform::answer_usage({}, "prog", "usage: prog FILE\n"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "usage: prog FILE\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: unknown switch -q\nusage: prog FILE\n");
}

}  // namespace
