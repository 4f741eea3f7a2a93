// The message files, the message line with its standing hint and timer,
// pending errors and the error prompt.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "editor/command/command_table.h"
#include "editor/command/interpreter.h"
#include "editor/command/key_table.h"
#include "editor/host/mouse_hints.h"
#include "editor/command/message_commands.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include <cstring>
#include <algorithm>
#include "editor/command/variables.h"
#include "editor/links/document_links.h"
#include "editor/tests/engine_fixture.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/events.h"

namespace {

class Messages : public EngineTest {};

TEST_F(Messages, BothLanguagesHoldTheSameNumbers) {
  std::vector<int> english;
  for (int n = 0; n < 400; ++n)
    if (*message_file_text(n)) english.push_back(n);
  ASSERT_EQ(load_message_file('C'), 0);
  std::vector<int> chinese;
  for (int n = 0; n < 400; ++n)
    if (*message_file_text(n)) chinese.push_back(n);
  EXPECT_EQ(english, chinese);
  // Every number the engine sets has a text.
  for (int n : {8, 11, 21, 22, 23, 25, 31, 32, 39, 47, 48, 50, 60, 61, 62, 65, 75, 79, 80, 84, 188, 189, 240})
    EXPECT_NE(std::find(chinese.begin(), chinese.end(), n), chinese.end()) << n;
  EXPECT_EQ(std::string(message_file_text(50)), platform::utf8_to_big5("不認得的指令"));
  EXPECT_EQ(command_results.language, "C");
}

TEST_F(Messages, TextsAreLookedUpByNumberWithinTheFile) {
  EXPECT_STREQ(message_file_text(50), "Unknown command");
  EXPECT_STREQ(message_file_text(188), "Already on the first line");
  EXPECT_STREQ(message_file_text(-1), "");
  EXPECT_STREQ(message_file_text(5), "");        // a number the file leaves out
  EXPECT_STREQ(message_file_text(100000), "");   // past the offset table
}

TEST_F(Messages, DamagedFileNeverReadsOutsideItself) {
  const auto path = std::filesystem::temp_directory_path() / ("scrivane_bad_message_" + std::to_string(::getpid()) + ".dat");
  const struct {
    std::string bytes;
  } files[] = {
      {std::string("\x06\x00\x70\x00\x04\x00", 6)},      // entry 1 past the end, entry 2 inside the table
      {std::string("\xFF\xFF\x02\x00", 4)},              // negative table end
      {std::string("\x04\x00\x03\x7F" "ab", 6)},         // entry 1 far past the end
  };
  for (const auto& f : files) {
    ASSERT_TRUE(platform::write_file_atomically(path, f.bytes));
    ASSERT_EQ(load_message_file_from(path.string()), 0);
    for (int n = -2; n < 8; ++n) EXPECT_LT(std::strlen(message_file_text(n)), 7u) << n;
  }
  std::filesystem::remove(path);
}

TEST_F(Messages, Message79CarriesTheDetailText) {
  EXPECT_EQ(run("[do x]"), ERR_BAD_COMMAND);
  EXPECT_STREQ(message_file_text(79), "Bad command or definition -- [do]");
}

// "Not found" names the text looked for (a search, a replace); a line
// motion that finds no line below says so without a name.
TEST_F(Messages, NotFoundNamesTheTextLookedFor) {
  open_document_lines("t.txt", {"one", "two"});
  run("[top][/zebra/]");
  EXPECT_EQ(host.message_line, "Not found below: zebra");
  run("[top][c/quagga/x/]");
  EXPECT_EQ(host.message_line, "Not found below: quagga");
  EXPECT_EQ(run("[top][find blank line]"), 198);
  EXPECT_EQ(error_message_text(198), "Not found below");
  error_number = 198;
  report_pending_error();
  EXPECT_EQ(host.message_line, "Not found below");
}

// [htov] turns 2047 lines and refuses 2048 (error 30), and the message
// names the limit it keeps.
TEST_F(Messages, TooManyLinesToTurnNamesTheLimitKept) {
  open_document_lines("t.txt", std::vector<std::string>(2047, "a"));
  EXPECT_EQ(run("[htov]"), 0);
  open_document_lines("u.txt", std::vector<std::string>(2048, "a"));
  EXPECT_EQ(run("[htov]"), 30);
  EXPECT_STREQ(message_file_text(30), "Too many lines to turn (at most 2047)");
  ASSERT_EQ(load_message_file('C'), 0);
  EXPECT_NE(std::string(message_file_text(30)).find("2047"), std::string::npos);
}

TEST_F(Messages, MessageLineFallsBackToTheStandingHint) {
  ASSERT_EQ(run("[hint standing][message hello]"), 0);
  EXPECT_EQ(host.message_line, "hello");
  settle_message_line();  // after the key: the hint timer starts
  EXPECT_TRUE(host.timer_armed(HINT_TIMER_ID));
  host.advance_time(2999);
  dispatch_pending_events();
  EXPECT_EQ(host.message_line, "hello");
  host.advance_time(1);
  dispatch_pending_events();
  EXPECT_EQ(host.message_line, "standing");

  ASSERT_EQ(run("[message again]"), 0);
  settle_message_line();
  cancel_hint_timer();  // a key pressed before the timer ran out
  EXPECT_EQ(host.message_line, "standing");
  EXPECT_FALSE(host.timer_armed(HINT_TIMER_ID));

  ASSERT_EQ(run("[message]"), 0);
  EXPECT_EQ(host.message_line, "");
  ASSERT_EQ(run("[hint]"), 0);
  settle_message_line();
  host.advance_time(3000);
  dispatch_pending_events();
  EXPECT_EQ(host.message_line, "");
}

TEST_F(Messages, MessagesAreCutToTheLimitAndTheLine) {
  cmd_message(std::string(300, 'm').c_str(), -1);
  EXPECT_EQ(host.message_line.size(), 80u);
  host.width = 1000;
  cmd_message(std::string(300, 'm').c_str(), -1);
  EXPECT_EQ(host.message_line.size(), 255u);
  host.width = 5;
  cmd_message("ab\xA4\x40\xA4\x40", -1);  // never half a Big5 character
  EXPECT_EQ(host.message_line, "ab\xA4\x40");
  host.width = 80;
  // A key mark after a word makes it a hint; a text that quotes the user
  // keeps its "!".
  cmd_message("press OK!a-end now", -1);
  EXPECT_EQ(host.message_line, "press OK now");
  EXPECT_EQ(hint_key_at_column(6), find_key_code("a-end"));
  cmd_message("Find 1 (a!end)", MESSAGE_AS_TYPED);
  EXPECT_EQ(host.message_line, "Find 1 (a!end)");
  EXPECT_EQ(hint_key_at_column(6), 0);
  EXPECT_EQ(error_number, 0);
}

TEST_F(Messages, PendingErrorIsShownOnceWithItsSound) {
  error_number = ERR_UNKNOWN_COMMAND;
  set_pending_message(124);
  report_pending_error();
  EXPECT_EQ(host.message_line, "Unknown command");
  EXPECT_EQ(host.sounds, std::vector<std::string>{"ca.wav"});
  EXPECT_EQ(error_number, 0);
  report_pending_error();
  EXPECT_EQ(host.message_line, "File loaded");
  EXPECT_EQ(message_line.pending_message, 0);
}

TEST_F(Messages, ErrorPromptLetsTheUserContinue) {
  ASSERT_NE(load_document(".work"), nullptr);
  host.yes_no_answers = {true};
  EXPECT_EQ(run("[line 1][nosuch 1]'x'"), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].substr(0, 16), "Unknown command|");
  EXPECT_NE(host.boxes[0].find("[nosuch 1]"), std::string::npos);
  EXPECT_EQ(run("[%v=%LineLen]"), 0);
  EXPECT_EQ(find_user_variable("v")->number, 1);  // the text after the failure was typed
  // Answering No stops the macro; a quiet run never asks.
  EXPECT_EQ(run("[nosuch]'y'"), ERR_UNKNOWN_COMMAND);
  EXPECT_EQ(run_macro_quietly("[OnType]"), -1);
  EXPECT_EQ(error_number, 0);
  EXPECT_EQ(host.boxes.size(), 2u);
}

// A macro text is read up to its length: the prompt of a failed assignment
// shows the text without looking past it for a NUL (the sanitizer build
// catches a read beyond the exact-size buffer).
TEST_F(Messages, ErrorPromptReadsAMacroTextOnlyUpToItsLength) {
  ASSERT_NE(load_document(".work"), nullptr);
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"[%A=1]", "%A=1"},
      {"[%1=2]", "%1=2"},
      {"[%v='open]", "%v='open"},
  };
  for (const auto& [text, shown] : cases) {
    host.boxes.clear();
    host.yes_no_answers = {false};
    const std::unique_ptr<char[]> exact(new char[text.size()]);
    std::memcpy(exact.get(), text.data(), text.size());
    execute_macro_text(exact.get(), static_cast<int>(text.size()));
    ASSERT_FALSE(host.boxes.empty()) << text;
    EXPECT_NE(host.boxes[0].find(shown), std::string::npos) << text << ": " << host.boxes[0];
  }
  error_number = 0;
}

}  // namespace

namespace {

TEST_F(Messages, BreakKeyWaitingInTheQueueIsAUserBreak) {
  platform::Event key;
  key.type = platform::EventType::Key;
  key.code = 0x1E61;
  platform::event_queue().push(key);
  key.code = 0xFFFF;
  platform::event_queue().push(key);
  EXPECT_EQ(check_user_break(), 0);
  EXPECT_EQ(check_user_break(), 1);
  EXPECT_EQ(error_number, ERR_USER_BREAK);
  error_number = 0;
}

}  // namespace
