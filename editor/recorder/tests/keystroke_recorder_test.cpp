// Keystroke recording and playback: keys fed in as the keyboard gives them
// are written into the recording file, and playing the file back on a copy
// of the document gives the same bytes; [repeat key] and the stepping modes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/command/input_events.h"
#include "editor/command/key_codes.h"
#include "editor/command/key_table.h"
#include "editor/command/variables.h"
#include "editor/recorder/keystroke_recorder.h"
#include "editor/recorder/stepping.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"
#include "platform/events.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Recorder : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    old_cwd_ = fs::current_path();
    work_ = fs::temp_directory_path() / ("scrivane_recorder_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
    fs::current_path(work_);
  }
  void TearDown() override {
    EngineTest::TearDown();
    fs::current_path(old_cwd_);
    fs::remove_all(work_);
  }
  // Keys as the keyboard gives them, each read and handled as the front
  // end does.
  void press(int code) {
    post_key_code(static_cast<KeyCode>(code));
    process_next_key(0);
  }
  void press(const char* name) { press(find_key_code(name)); }
  void type(const std::string& bytes) {
    for (unsigned char c : bytes) press(c);
  }
  std::string recorded_line(int n) {
    std::istringstream in(read_file(work_ / "rec.pro"));
    std::string line;
    for (int i = 0; i <= n && std::getline(in, line); ++i) {
    }
    return line;
  }
  fs::path old_cwd_, work_;
};

TEST_F(Recorder, WritesQuotedRunsKeysAndQuotes) {
  std::ofstream("t.txt") << "";
  ASSERT_EQ(run("[e t.txt][cursor data][insert mode][record rec.pro]"), 0);
  EXPECT_TRUE(is_recording());
  type("ab");
  press("enter");
  type("\"x");
  ASSERT_EQ(run("[record]"), 0);
  EXPECT_FALSE(is_recording());
  EXPECT_EQ(recorded_line(0), "[cursor data][insert mode]");
  EXPECT_EQ(recorded_line(1), "\"ab\"[key enter][asc 34]\"x\"");
}

TEST_F(Recorder, LongLinesBreakAfterTheItemThatPassesTheLimit) {
  std::ofstream("t.txt") << "one\r\ntwo\r\n";
  ASSERT_EQ(run("[e t.txt][cursor data][record rec.pro]"), 0);
  for (int i = 0; i < 12; ++i) press("down");
  type("abc");
  // A key that types one character ("sp-up" types 8) joins the run.
  press("sp-up");
  ASSERT_EQ(run("[record]"), 0);
  const std::string first = recorded_line(1);
  EXPECT_GE(first.size(), 76u);
  EXPECT_EQ(first.substr(first.size() - 10), "[key down]");
  EXPECT_LT(first.size() - 10, 76u);  // the line broke right after passing 76
  EXPECT_EQ(recorded_line(2), "[key down][key down][key down][key down]\"abc8\"");
}

TEST_F(Recorder, RecordThenPlayBackGivesTheSameBytes) {
  const std::string start = "first line\r\nsecond " + platform::utf8_to_big5("中文") + "\r\nthird\r\n";
  std::ofstream("a.txt", std::ios::binary) << start;
  std::ofstream("b.txt", std::ios::binary) << start;
  ASSERT_EQ(run("[e a.txt][cursor data][insert mode][record rec.pro]"), 0);
  // Brackets, backslashes, a quote and a "%" reference typed as text, a
  // Big5 character whose second byte is "\" (許), keys that move and edit.
  type("a[b]c\\d");
  press("down");
  press("end");
  type(" \"%Path\" ");
  type(platform::utf8_to_big5("許功蓋"));
  press("enter");
  type("[key enter]\\n");
  press("home");
  press("del");
  press("ins");
  type("ZZ");
  press("ins");
  ASSERT_EQ(run("[record]"), 0);
  Document* a = current_document;
  const std::vector<std::string> recorded = document_text(a);
  const int line = a->current_line, column = a->cursor_column;
  EXPECT_EQ(recorded[0], "a[b]c\\dfirst line");
  EXPECT_NE(read_file(work_ / "rec.pro").find("[asc 92]"), std::string::npos);

  ASSERT_EQ(run("[e b.txt][cursor command][replace mode][playback rec.pro]"), 0);
  Document* b = current_document;
  ASSERT_NE(a, b);
  EXPECT_EQ(document_text(b), recorded);
  EXPECT_EQ(b->current_line, line);
  EXPECT_EQ(b->cursor_column, column);
  EXPECT_FALSE(is_playback_active());

  // The recorded file typed as a macro gives the same text too.
  std::ofstream("c.txt", std::ios::binary) << start;
  const std::string macro = read_file(work_ / "rec.pro");
  ASSERT_EQ(run("[e c.txt]"), 0);
  ASSERT_EQ(run(macro), 0);
  EXPECT_EQ(document_text(current_document)[0], recorded[0]);
}

TEST_F(Recorder, PlaybackOfKeysAndItsFailures) {
  std::ofstream("t.txt") << "";
  std::ofstream("p.pro") << "a[key enter]\"b\"";
  ASSERT_EQ(run("[e t.txt][cursor data][playback p.pro]"), 0);
  EXPECT_EQ(document_text(current_document), (std::vector<std::string>{"a", "b"}));
  // An unknown key name ends the playback with error 35.
  std::ofstream("bad.pro") << "x[key no-such-key]y";
  EXPECT_EQ(run("[playback bad.pro]"), 35);
  EXPECT_FALSE(is_playback_active());
  EXPECT_EQ(document_text(current_document)[1], "bx");
  // A file that cannot be opened: error 25.
  EXPECT_EQ(run("[playback missing.pro]"), 25);
  // A "[" without its "]" ends it too.
  std::ofstream("open.pro") << "z[left";
  EXPECT_EQ(run("[playback open.pro]"), 60);
  EXPECT_EQ(document_text(current_document)[1], "bxz");
}

TEST_F(Recorder, RepeatKeyRepeatsTheNextKeyAndThePlayback) {
  std::ofstream("t.txt") << "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n";
  ASSERT_EQ(run("[e t.txt][cursor data][def c-r=[repeat key]]"), 0);
  // Answered 3: the next key runs three times.
  for (char c : std::string("3\r")) host.key_answers.push_back(c);
  press("c-r");
  press("down");
  EXPECT_EQ(current_document->current_line, 3);
  EXPECT_EQ(key_repeat_count(), 0);
  // A playback repeated: 2 gives the file twice.
  std::ofstream("down.pro") << "[key down]";
  ASSERT_EQ(run("[def c-p=[playback down.pro]]"), 0);
  for (char c : std::string("2\r")) host.key_answers.push_back(c);
  press("c-r");
  press("c-p");
  EXPECT_EQ(current_document->current_line, 5);
  // A negative count is refused.
  for (char c : std::string("-2\r")) host.key_answers.push_back(c);
  EXPECT_EQ(run("[repeat key]"), 75);
}

TEST_F(Recorder, AKeyThatStartsAPlaybackIsNotRecorded) {
  std::ofstream("t.txt") << "";
  std::ofstream("empty.pro") << "";
  ASSERT_EQ(run("[e t.txt][def c-p=[playback empty.pro]][record rec.pro]"), 0);
  type("q");
  press("c-p");
  ASSERT_EQ(run("[record]"), 0);
  EXPECT_EQ(recorded_line(1), "\"q\"");
  ASSERT_FALSE(host.boxes.empty());
}

TEST_F(Recorder, SteppingModes) {
  ASSERT_EQ(run("[demo step]"), 0);
  EXPECT_EQ(demo_speed(), 3);
  ASSERT_EQ(run("[demo fast]"), 0);
  EXPECT_EQ(demo_speed(), 1);
  ASSERT_EQ(run("[demo end]"), 0);
  EXPECT_EQ(demo_speed(), 0);
  // Debug stepping asks before each command; No switches it off.
  ASSERT_EQ(run("[debug]"), 0);
  EXPECT_TRUE(is_debug_stepping());
  host.yes_no_answers = {true, false};
  ASSERT_EQ(run("[%a=1][%b=2][%c=3]"), 0);
  EXPECT_FALSE(is_debug_stepping());
  EXPECT_EQ(host.boxes.size(), 2u);
  EXPECT_NE(find_user_variable("c"), nullptr);
}

}  // namespace
