// The window command line driven by real keys: Enter runs the typed text,
// keeps it in the history (19 texts, no repeats), and a failed command
// comes back for correction; how typed text is turned into a command; the
// pop-up menu of the history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/command/input_events.h"
#include "editor/command/key_table.h"
#include "editor/core/messages.h"
#include "editor/command/variables.h"
#include "editor/editing/command_line_window.h"
#include "editor/document/document_ring.h"
#include "editor/shell/cell_screen.h"
#include "editor/tests/engine_fixture.h"

namespace {

constexpr KeyCode KEY_ENTER = 0x1C0D;
constexpr KeyCode KEY_ESC = 0x011B;

class CommandLineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(run("[e cmdline_never_saved.txt]"), 0);
    ASSERT_EQ(cursor_in_command_line(), 1);
  }
  void TearDown() override {
    command_line_hooks = CommandLineHooks{};
    EngineTest::TearDown();
  }
  static void press(KeyCode code) {
    post_key_code(code);
    process_next_key(0);
  }
  // Types the text on the command line and presses Enter.
  void enter(const std::string& typed) {
    type_text(typed.data(), static_cast<int>(typed.size()), 0);
    press(KEY_ENTER);
  }
  static std::string command_line() {
    const std::string& c = current_document->command_line;
    const auto last = c.find_last_not_of(' ');
    return last == std::string::npos ? "" : c.substr(0, last + 1);
  }
  static std::string user_text(const char* name) {
    const UserVariable* v = find_user_variable(name);
    return !v ? "-" : v->type == 'S' ? v->text : std::to_string(v->number);
  }
};

TEST_F(CommandLineTest, EnterRunsTheTextAndKeepsTheLastNineteen) {
  enter("[%a=1]");
  EXPECT_EQ(user_text("a"), "1");
  EXPECT_EQ(command_line(), "");
  EXPECT_TRUE(command_from_keyboard);  // errors of the command are reported
  enter("[%a=2]");
  enter("[%a=2]");  // the same text twice is kept once
  enter("[%a=");    // fails, and comes back
  run("[delete line]");
  EXPECT_EQ(command_history(), (std::vector<std::string>{"[%a=1]", "[%a=2]", "[%a="}));
  run("[command toggle]");
  press(KEY_ESC);  // every key starts without the keyboard flag
  EXPECT_EQ(cursor_in_command_line(), 1);
  for (int i = 0; i < 20; ++i) enter("[%b=" + std::to_string(i) + "]");
  ASSERT_EQ(command_history().size(), 19u);
  EXPECT_EQ(command_history().front(), "[%b=1]");
  EXPECT_EQ(command_history().back(), "[%b=19]");
  EXPECT_EQ(user_text("b"), "19");
}

TEST_F(CommandLineTest, PreviousAndNextCommandWalkTheHistory) {
  run("[previous command][next command]");  // an empty history: nothing
  EXPECT_EQ(command_line(), "");
  for (const char* t : {"[%a=1]", "[%a=22]", "[%a=333]"}) enter(t);
  run("[command toggle]");
  EXPECT_EQ(cursor_in_command_line(), 0);
  run("[previous command]");
  EXPECT_EQ(command_line(), "[%a=333]");
  EXPECT_EQ(cursor_in_command_line(), 1);
  EXPECT_EQ(current_document->command_column, 8);
  run("[previous command][previous command][previous command]");
  EXPECT_EQ(command_line(), "[%a=1]");  // stops at the oldest
  run("[next command]");
  EXPECT_EQ(command_line(), "[%a=22]");
  run("[next command][next command]");
  EXPECT_EQ(command_line(), "");  // after the newest: an empty line
  EXPECT_EQ(command_history_position(), 3);
  run("[next command]");
  EXPECT_EQ(command_history_position(), 3);
}

TEST_F(CommandLineTest, AFailedCommandComesBackForCorrection) {
  enter("[%ok=1]");
  enter("nosuchcommand here");
  EXPECT_EQ(command_line(), "nosuchcommand here");
  EXPECT_EQ(command_history().back(), "nosuchcommand here");
  EXPECT_EQ(cursor_in_command_line(), 1);
  // Run by another key's macro the text is not kept, but it still comes back.
  const int f5 = find_key_row("f5");
  ASSERT_GE(f5, 0);
  key_table()[f5].macro = "[delete line]'nosuch either'[execute]";
  key_table()[f5].has_macro = true;
  press(static_cast<KeyCode>(key_table()[f5].code));
  EXPECT_EQ(command_line(), "nosuch either");
  EXPECT_EQ(command_history().size(), 2u);
}

TEST_F(CommandLineTest, TypedTextBecomesACommand) {
  struct Row {
    const char* typed;
    char kind;
    const char* command;
  };
  const Row rows[] = {
      {"120", 'R', "[line 120]"},
      {"120+3", 'R', "[cal 120+3]"},
      {"-5", 'R', "[cal -5]"},
      {"(2*3)", 'R', "[cal (2*3)]"},
      {".5", 'R', "[cal .5]"},
      {"c:", 'R', "[cd c:]"},
      {"c:\\temp", 'B', "[c:\\temp]"},
      {"? %FileName", 'R', "[message %FileName]"},
      {"/abc", 'B', "[/abc/]"},
      {"L/abc", 'B', "[L/abc/]"},
      {"/abc/x", 'B', "[/abc/x]"},
      {"top", 'B', "[top]"},
      {"[top][bottom]", 'M', "[top][bottom]"},
      {"'text'", 'M', "'text'"},
      {"\xA4\xA4\xA4\xE5", 'B', "[\xA4\xA4\xA4\xE5]"},
  };
  for (const Row& r : rows) {
    const TypedCommand c = rewrite_typed_command(r.typed);
    EXPECT_EQ(c.kind, r.kind) << r.typed;
    EXPECT_EQ(c.text, r.command) << r.typed;
  }
}

TEST_F(CommandLineTest, ANumberGoesToItsLineAndLeavesTheCommandLine) {
  for (int i = 0; i < 4; ++i) run("[command toggle][insert line][command toggle]");
  enter("3");
  EXPECT_EQ(current_document->current_line, 2);
  EXPECT_EQ(cursor_in_command_line(), 0);
  EXPECT_EQ(command_history().back(), "3");
}

std::vector<CommandHistoryMenuItem> shown_items;
int shown_default = 0;
int pointer_column = -1, pointer_row = -1;

TEST_F(CommandLineTest, TheHistoryMenuOffersEveryEntry) {
  run("[command history]");  // nothing to offer, and no menu yet
  set_user_variable_number("m", 0);
  enter("[%m=%m+1]");
  enter("top");
  command_line_hooks.track_popup_menu = [](const std::vector<CommandHistoryMenuItem>& items, int dflt) {
    shown_items = items;
    shown_default = dflt;
    return items.front().id;
  };
  command_line_hooks.move_mouse_to_cell = [](int column, int row) {
    pointer_column = column;
    pointer_row = row;
  };
  set_user_variable_number("m", 10);
  EXPECT_EQ(run("[command history]"), 0);
  // The pointer goes to column 0, one row above the message row per entry
  // after the first, where the menu opens.
  EXPECT_EQ(pointer_column, 0);
  EXPECT_EQ(pointer_row, status_geometry.message_row - 1);
  ASSERT_EQ(shown_items.size(), 2u);
  EXPECT_EQ(shown_items[0].text, "&A) [%m=%m+1]");
  EXPECT_EQ(shown_items[0].macro, "[%m=%m+1]");
  EXPECT_EQ(shown_items[1].id, 3025);
  EXPECT_EQ(shown_items[1].macro, "[cc]\x01top\x01");
  EXPECT_EQ(shown_default, 3025);  // the newest
  EXPECT_EQ(user_text("m"), "11");
}

}  // namespace
