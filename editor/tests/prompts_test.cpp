// The message-line prompts driven by real key codes: the one-key choice,
// the field editor's keys (which the case folders cannot send: their
// answers are single bytes), the cells [input row,col,...] writes, and
// [waitkey] / [delay] against keys already waiting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/command/input_events.h"
#include "editor/command/key_table.h"
#include "editor/shell/prompts.h"
#include "editor/core/set_options.h"
#include "editor/command/string_builtins.h"
#include "editor/core/system_variables.h"
#include "editor/command/variables.h"
#include "editor/document/typing_basics.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/status_row.h"
#include "editor/tests/engine_fixture.h"

namespace {

KeyCode key(const char* name) {
  const int code = find_key_code(name);
  EXPECT_GE(code, 0) << name;
  return static_cast<KeyCode>(code);
}

// A key by name, or a typed byte written as a one-character string.
KeyCode key_or_byte(const std::string& k) {
  if (k.size() == 1) return static_cast<KeyCode>(static_cast<unsigned char>(k[0]));
  if (k.size() > 2 && k[0] == '#') return static_cast<KeyCode>(std::stoi(k.substr(1), nullptr, 16));
  return key(k.c_str());
}

void post(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) post_key_code(key_or_byte(k));
}

class Prompts : public EngineTest {};

TEST_F(Prompts, ChoiceKeyTakesLettersDefaultAndEscape) {
  struct Case {
    std::vector<std::string> keys;
    int dflt;
    int answer;
    int error;
  } cases[] = {
      {{"enter"}, 'N', 'N', 0},
      {{"y"}, 'N', 'Y', 0},
      {{"esc"}, 'N', 0, ERR_CANCELLED},
      {{"x", "n"}, 'N', 'N', 0},            // x is not offered: ignored
      {{"enter", "s-y"}, 0, 'Y', 0},        // no default: Enter waits on
      {{"#A4", "y"}, 'N', 'Y', 0},          // a byte above 127 is no letter
  };
  for (const Case& c : cases) {
    error_number = 0;
    post(c.keys);
    EXPECT_EQ(ask_choice_key(0, "YN", c.dflt), c.answer) << c.keys[0];
    EXPECT_EQ(error_number, c.error) << c.keys[0];
    EXPECT_EQ(current_key, c.answer);
    EXPECT_FALSE(prompt_active);
    while (read_next_key(0) != 0) {
    }
  }
}

TEST_F(Prompts, ChoiceKeyWithoutUserTakesDefaultOrCancels) {
  error_number = 0;
  EXPECT_EQ(ask_choice_key(0, "YN", 'N'), 'N');
  EXPECT_EQ(error_number, 0);
  // A default that is not among the letters cannot be answered by anyone.
  EXPECT_EQ(ask_choice_key(0, "YN", 'Q'), 0);
  EXPECT_EQ(error_number, ERR_CANCELLED);
}

TEST_F(Prompts, FieldEditorKeys) {
  struct Case {
    const char* proposed;
    int width;
    std::vector<std::string> keys;
    int accepted;
    const char* text;
  } cases[] = {
      {"xyz", 10, {"a", "b", "enter"}, 1, "ab"},                       // the first key replaces
      {"xyz", 10, {"right", "a", "enter"}, 1, "xayz"},                 // a motion keeps it
      {"", 10, {"#A4", "#A4", "a", "left", "left", "del", "enter"}, 1, "a"},
      {"ab\xA4\xA4", 10, {"end", "backspace", "backspace", "p-enter"}, 1, "a"},
      {"a\xA4\xA4z", 10, {"right", "right", "backspace", "enter"}, 1, "az"},
      {"abc", 10, {"c-backspace", "enter"}, 1, ""},
      {"abcdef", 10, {"right", "right", "c-minus", "enter"}, 1, "ab"},
      {"abc", 10, {"x", "c-u", "enter"}, 1, "abc"},
      {"", 3, {"a", "b", "c", "d", "enter"}, 1, "abc"},                // full: d beeps
      {"", 3, {"a", "b", "#A4", "#A4", "enter"}, 1, "ab"},             // no room for two bytes
      {"", 10, {"#A4", "enter"}, 1, ""},                               // a lead alone is dropped
      {"", 10, {"#FF41", "mouse-l2"}, 1, "A"},
      {"abc", 10, {"q", "mouse-ld"}, 0, nullptr},
      {"abc", 10, {"q", "esc"}, 0, nullptr},
      {"abc", 10, {"home", "f5", "c-right", "enter"}, 1, "abc"},       // other keys do nothing
      {"a\xA4\xA4", 10, {"right", "right", "right", "x", "enter"}, 1, "a\xA4\xA4x"},
  };
  for (const Case& c : cases) {
    post(c.keys);
    std::string text = c.proposed;
    const std::string before = text;
    EXPECT_EQ(edit_input_field(3, 5, text, 0, c.width, 7), c.accepted) << c.proposed << " " << c.keys[0];
    EXPECT_EQ(text, c.text ? c.text : before) << c.proposed << " " << c.keys[0];
    while (read_next_key(0) != 0) {
    }
  }
}

TEST_F(Prompts, ReplaceModeOverwritesWholeCharacters) {
  set_replace_mode(true);
  post({"home", "x", "y", "enter"});
  std::string text = "a\xA4\xA4z";
  EXPECT_EQ(edit_input_field(3, 5, text, 0, 10, 7), 1);
  EXPECT_EQ(text, "xyz");  // y took the place of the whole Big5 character
  set_replace_mode(false);
}

TEST_F(Prompts, InputAtPositionWritesPromptAndField) {
  post({"a", "b", "enter"});
  ASSERT_EQ(run("[input 5,10,8,Name:]"), 0);
  EXPECT_EQ(input_text, "ab");
  const unsigned char* prompt = cell_address(4, 9);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(prompt), 1), "N");
  EXPECT_EQ(cell_address(4, 13)[0], ':');
  EXPECT_EQ(cell_address(4, 14)[0], 'a');
  EXPECT_EQ(cell_address(4, 15)[0], 'b');
  EXPECT_EQ(cell_address(4, 16)[0], ' ');
  // The field ends at its width: row 4, columns 14..21.
  post({"1", "2", "3", "4", "5", "6", "7", "8", "9", "enter"});
  ASSERT_EQ(run("[input 5,10,8,Name:]"), 0);
  EXPECT_EQ(input_text, "12345678");
}

TEST_F(Prompts, InputLineOnStatusRowAndMessageLine) {
  post({"o", "k", "enter"});
  ASSERT_EQ(run("[input \"Say:\"]"), 0);
  EXPECT_EQ(input_text, "ok");
  EXPECT_EQ(host.message_line, "");  // blanked afterwards
  post({"esc"});
  input_text = "kept";
  EXPECT_EQ(run("[input]"), ERR_CANCELLED);
  EXPECT_EQ(input_text, "kept");
}

TEST_F(Prompts, WaitkeyBeepsAtRefusedKeys) {
  const int beeps = error_sound_count;
  post({"a", "b", "5"});
  ASSERT_EQ(run("[waitkey NUMERIC]"), 0);
  EXPECT_EQ(wait_key_text, "5");
  EXPECT_EQ(error_sound_count, beeps + 2);
  post({"f2"});
  ASSERT_EQ(run("[waitkey y/F2/n]"), 0);
  EXPECT_EQ(wait_key_text, "f2");
  post({"x", "esc"});
  EXPECT_EQ(run("[waitkey y/n/esc]"), ERR_CANCELLED);
  // The last class named applies.
  post({"7", "q"});
  ASSERT_EQ(run("[waitkey numeric/alpha]"), 0);
  EXPECT_EQ(wait_key_text, "Q");
}

TEST_F(Prompts, DelayEndsAtAWaitingKeyAndLeavesIt) {
  post({"q"});
  ASSERT_EQ(run("[delay 200]"), 0);  // about eleven seconds unless cut short
  EXPECT_EQ(read_next_key(0), 'q');
}

TEST_F(Prompts, LongOperandsAreCutAtTheResultLimit) {
  const std::string big(5000, 'x');
  set_user_variable_text("s", big);
  ASSERT_EQ(run("[strleft %s 9000]"), 0);
  EXPECT_EQ(command_results.string_value.size(), static_cast<std::size_t>(STRING_RESULT_LIMIT));
  ASSERT_EQ(run("[strmiddle %s 4000 900]"), 0);
  EXPECT_EQ(command_results.string_value.size(), 97u);
  ASSERT_EQ(run("[strupr %s]"), 0);
  EXPECT_EQ(command_results.string_value.size(), static_cast<std::size_t>(STRING_RESULT_LIMIT));
  ASSERT_EQ(run("[strstr %s xy]"), 0);
  EXPECT_EQ(command_results.found, 0);
}

TEST_F(Prompts, BeepPlaysTheErrorSoundUnlessSilenced) {
  host.sounds.clear();
  ASSERT_EQ(run("[beep]"), 0);
  EXPECT_EQ(host.sounds, std::vector<std::string>{"ca.wav"});
  editor_options.sound = 0;
  ASSERT_EQ(run("[beep]"), 0);
  editor_options.sound = 1;
  batch_mode = true;
  ASSERT_EQ(run("[beep]"), 0);
  batch_mode = false;
  EXPECT_EQ(host.sounds.size(), 1u);
}

TEST(HexDigits, ParseOnlyWholeDigitRuns) {
  EXPECT_EQ(parse_hex_digits("A4", 2), 0xA4);
  EXPECT_EQ(parse_hex_digits("a4", 2), 0xA4);
  EXPECT_EQ(parse_hex_digits("4G", 2), 0);
  EXPECT_EQ(parse_hex_digits("4", 2), 0);  // the text ends first: no read past it
  EXPECT_EQ(parse_hex_digits(nullptr, 2), 0);
}

}  // namespace
