// The keyboard layer, the key table and the input routine: key messages
// are fed in as a front end would, and the typed text, the macros run and
// the codes produced are checked.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <strings.h>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/command/command_table.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/command/key_codes.h"
#include "editor/command/key_definitions.h"
#include "editor/command/key_table.h"
#include "editor/core/messages.h"
#include "editor/command/macro_files.h"
#include "editor/command/platform_keys.h"
#include "editor/session/startup.h"
#include "editor/links/save_quit.h"
#include "editor/command/variables.h"
#include "editor/session/engine_session.h"
#include "editor/tests/engine_fixture.h"
#include "platform/events.h"

namespace fs = std::filesystem;

namespace {

std::uint64_t fake_now = 0;
std::uint64_t fake_clock() { return fake_now; }

class KeyInput : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    old_cwd_ = fs::current_path();
    work_ = fs::temp_directory_path() / ("scrivane_keys_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
    fs::current_path(work_);
    std::ofstream(work_ / "t.txt") << "";
    fake_now = 1000;
    set_editor_clock(fake_clock);
  }
  void TearDown() override {
    set_editor_clock(nullptr);
    EngineTest::TearDown();
    fs::current_path(old_cwd_);
    fs::remove_all(work_);
  }
  void open_document() { ASSERT_EQ(run("[e t.txt][line 1]"), 0); }
  // Processes every key waiting, as the frame window does after storing one.
  void process_all() {
    for (int guard = 0; guard < 100000 && (pending_key_count() || !platform::event_queue().empty()); ++guard)
      process_next_key(0);
  }
  std::string text() {
    const std::string report = engine_report();
    const auto first = report.find('\n');
    return report.substr(first + 1, report.find("\ncurrent") - first - 1);
  }
  void press(int vk, int scan, bool ext = false) {
    post_keyboard_message(KeyMessage::KeyDown, vk, key_data_of(scan, ext));
  }
  void type(int ch, int scan) { post_keyboard_message(KeyMessage::Char, ch, key_data_of(scan, false)); }
  fs::path old_cwd_, work_;
};

TEST(KeyTable, HasEveryNamedKeyOnceWithTheDefaultMacros) {
  reset_key_table();
  ASSERT_EQ(key_table_size(), KEY_TABLE_ROWS);
  std::set<std::string> names;
  int with_macro = 0;
  for (int i = 0; i < key_table_size(); ++i) {
    names.insert(key_table()[i].name);
    with_macro += key_table()[i].has_macro ? 1 : 0;
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(KEY_TABLE_ROWS));
  EXPECT_EQ(with_macro, 139);
}

// A reset takes back every binding: those made by definitions and those
// written into the table directly.
TEST(KeyTable, AResetTakesBackEveryBinding) {
  reset_key_table();
  const std::string fresh = key_definitions_listing();
  for (const bool direct : {false, true}) {
    ASSERT_EQ(define_key("f5", "'x'"), 0);
    ASSERT_EQ(define_key("c-home", ""), 0);
    if (direct) {
      KeyDefinition& row = key_table()[find_key_row("f6")];
      row.macro = "'y'";
      row.has_macro = true;
    }
    ASSERT_NE(key_definitions_listing(), fresh);
    reset_key_table();
    EXPECT_EQ(key_definitions_listing(), fresh) << (direct ? "written directly" : "defined");
    EXPECT_TRUE(key_rows()[find_key_row("f5")].place.path.empty());
  }
}

TEST(KeyTable, NamesGiveTheCodesOfTheKeyboardLayer) {
  const struct { const char* name; int code; } cases[] = {
      {"p-up", 0x4800},    {"sp-up", 0x4801},   {"cp-up", 0x4802},     {"up", 0x4810},
      {"c-up", 0x4811},    {"a-up", 0x4812},    {"C-Right", 0x4D11},   {"c-a", 0x1E01},
      {"c-z", 0x2C1A},     {"c-h", 0x2308},     {"a-b", 0x1D02},       {"a-0", 0x7800},
      {"a-1", 0x7900},     {"c-0", 0x7801},     {"c-9", 0x8101},       {"f1", 0x3B00},
      {"f11", 0x8500},     {"s-f12", 0x8800},   {"a-f10", 0x7100},     {"c-f1", 0x5E00},
      {"w-a", 0xFC41},     {"w-f1", 0xFC70},    {"wp-up", 0xFC68},     {"wp-enter", 0xFC6C},
      {"apps", 0xFB00},    {"mouse-lmr", 0xFE01}, {"mouse-l", 0xFE05}, {"mouse-ld", 0xFE0B},
      {"mouse-mdr", 0xFE10}, {"mouse-wd", 0xFE11}, {"mouse-wu", 0xFE12}, {"icon1", 0xFEA0},
      {"icon10", 0xFEA9},  {"null", 1},         {"p-enter", 0xE00D},   {"cp-enter", 0xE00A},
      {"s-tab", 0x0F00},   {"ctrl-2", 0xFD36},  {"shift-r2", 0xFD41},  {"c-minus", 0x0CBD},
      {"c-equal", 0xFD0D}, {"a-space", 0x3901}, {"s-quote", '"'},      {"quote", '\''},
      {"no-such-key", -1}};
  for (const auto& c : cases) EXPECT_EQ(find_key_code(c.name), c.code) << c.name;
  EXPECT_EQ(key_name_of_code(0x4D11), "c-right");
  EXPECT_EQ(key_name_of_code(0xFE0B), "mouse-ld");
}

// The lookup by name finds what a scan of the table in order finds: the
// first row of that name, any case; nothing for a name that is not whole.
TEST(KeyTable, NameLookupFindsWhatAScanFinds) {
  const auto scan = [](std::string_view name) {
    for (int i = 0; i < key_table_size(); ++i) {
      const std::string_view n = key_table()[i].name;
      if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0) return i;
    }
    return -1;
  };
  std::vector<std::string> names = {"", "-", "c-", "f13", "mouse", "icon11", "nul", "nulll", "C-\xA4" "A",
                                    "\xA4\x40", std::string("f1\0", 3), "f1 ", " f1", "c_up", "a-@", "z["};
  for (int i = 0; i < key_table_size(); ++i) {
    const std::string name = key_table()[i].name;
    std::string upper = name, mixed = name;
    for (std::size_t k = 0; k < name.size(); ++k) {
      upper[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[k])));
      if (k % 2 == 0) mixed[k] = upper[k];
    }
    names.insert(names.end(), {name, upper, mixed, name.substr(1), name + "x", name.substr(0, name.size() - 1)});
  }
  for (const std::string& name : names) EXPECT_EQ(find_key_row(name), scan(name)) << name;
}

struct Stroke {
  const char* what;
  KeyMessage message;
  int wparam;
  int scan;
  bool ext;
  std::vector<int> held;  // virtual keys held down
  int code;
};

TEST(KeyCodes, TranslatorsGiveTheDocumentedCodes) {
  const Stroke cases[] = {
      {"ctrl+1", KeyMessage::KeyDown, '1', 0x02, false, {VK_CONTROL}, 0x7901},
      {"ctrl+0", KeyMessage::KeyDown, '0', 0x0B, false, {VK_CONTROL}, 0x7801},
      {"alt+1", KeyMessage::SysKeyDown, '1', 0x02, false, {VK_MENU}, 0x7900},
      {"alt+b key", KeyMessage::SysKeyDown, 'B', 0x30, false, {VK_MENU}, 0x1D02},
      {"alt+b char", KeyMessage::SysChar, 'b', 0x30, false, {VK_MENU}, 0x1D02},
      {"keypad 8, num lock on", KeyMessage::KeyDown, 0x68, 0x48, false, {}, 0},
      {"keypad 8 character", KeyMessage::Char, '8', 0x48, false, {}, 0x0038},
      {"keypad . character", KeyMessage::Char, '.', 0x53, false, {}, 0x002E},
      {"keypad enter", KeyMessage::Char, 0x0D, 0x1C, true, {}, 0xE00D},
      {"keypad ctrl+enter", KeyMessage::Char, 0x0A, 0x1C, true, {VK_CONTROL}, 0xE00A},
      {"ctrl+enter", KeyMessage::Char, 0x0A, 0x1C, false, {VK_CONTROL}, 0x1C0A},
      {"shift+tab", KeyMessage::Char, 0x09, 0x0F, false, {VK_SHIFT}, 0x0F00},
      {"keypad /", KeyMessage::Char, '/', 0x35, true, {}, 0xE02F},
      {"main /", KeyMessage::Char, '/', 0x35, false, {}, 0x002F},
      {"keypad *", KeyMessage::Char, '*', 0x37, false, {}, 0x372A},
      {"ctrl+a", KeyMessage::Char, 0x01, 0x1E, false, {VK_CONTROL}, 0x1E01},
      {"grey up", KeyMessage::KeyDown, VK_UP, 0x48, true, {}, 0x4810},
      {"grey ctrl+right", KeyMessage::KeyDown, VK_RIGHT, 0x4D, true, {VK_CONTROL}, 0x4D11},
      {"keypad up, num lock off", KeyMessage::KeyDown, VK_UP, 0x48, false, {}, 0x4800},
      {"shift+f3", KeyMessage::KeyDown, VK_F1 + 2, 0x3D, false, {VK_SHIFT}, 0x5600},
      {"f12", KeyMessage::KeyDown, VK_F12, 0x58, false, {}, 0x8600},
      {"alt+f4", KeyMessage::SysKeyDown, VK_F1 + 3, 0x3E, false, {VK_MENU}, 0x6B00},
      {"f10 as system key", KeyMessage::SysKeyDown, VK_F10, 0x44, false, {}, 0x4400},
      {"ctrl+minus", KeyMessage::KeyDown, VK_OEM_MINUS, 0x0C, false, {VK_CONTROL}, 0x0CBD},
      {"ctrl+comma", KeyMessage::KeyDown, VK_OEM_COMMA, 0x33, false, {VK_CONTROL}, 0xFD33},
      {"caps lock", KeyMessage::KeyDown, VK_CAPITAL, 0x3A, false, {}, 0xFD3A},
      {"pause", KeyMessage::KeyDown, VK_PAUSE, 0x45, false, {}, 0xFD1D},
      {"alt+space", KeyMessage::SysChar, ' ', 0x39, false, {VK_MENU}, 0x3901},
      {"input method byte", KeyMessage::Char, 0xA4, 0, false, {}, 0x00A4},
  };
  for (const Stroke& s : cases) {
    reset_keyboard_layer();
    for (int vk : s.held) set_key_down(vk, true);
    KeyCode got = 0;
    const unsigned data = key_data_of(s.scan, s.ext);
    switch (s.message) {
      case KeyMessage::KeyDown: got = translate_keydown(s.wparam, data); break;
      case KeyMessage::SysKeyDown: got = translate_syskeydown(s.wparam, data); break;
      case KeyMessage::SysChar: got = translate_syschar(s.wparam, data); break;
      case KeyMessage::Char: got = translate_char(s.wparam, data); break;
      default: break;
    }
    EXPECT_EQ(got, s.code) << s.what;
  }
}

TEST(KeyCodes, ServicesNormalizeGreyArrowsAndSpace) {
  EXPECT_EQ(normalize_key_code(2, 0x4810), 0x4810);
  EXPECT_EQ(normalize_key_code(0, 0x4810), 0x4800);
  EXPECT_EQ(normalize_key_code(0, 0x4710), 0x4710);
  EXPECT_EQ(normalize_key_code(2, 0x3900), 0x3920);
}

TEST(KeyCodes, WindowsKeyCombinationDropsTheFollowingCharacter) {
  reset_keyboard_layer();
  EXPECT_EQ(translate_keydown(VK_LWIN, key_data_of(0x5B, true)), 0);
  EXPECT_EQ(translate_keydown('E', key_data_of(0x12, false)), 0xFC45);
  EXPECT_EQ(translate_char('e', key_data_of(0x12, false)), 0);
  EXPECT_EQ(translate_keyup(VK_LWIN, key_data_of(0x5B, true)), 0);
  EXPECT_EQ(translate_char('e', key_data_of(0x12, false)), 'e');
}

TEST(KeyCodes, SynthesizedEscapeCountsOnceInARow) {
  reset_keyboard_layer();
  EXPECT_EQ(translate_char(0x1B, 0), 0x011B);
  EXPECT_EQ(translate_char(0x1B, 0), 0);
  EXPECT_EQ(translate_char(0x1B, 0), 0x011B);
}

TEST(KeyCodes, DoubleTapsWithinTenTicks) {
  fake_now = 1'000'000;
  set_editor_clock(fake_clock);
  reset_keyboard_layer();
  const unsigned ctrl = key_data_of(0x1D, false);
  EXPECT_EQ(translate_keyup(VK_CONTROL, ctrl), 0);
  fake_now += 300;  // about 5 ticks
  EXPECT_EQ(translate_keyup(VK_CONTROL, ctrl), 0xFD36);
  // Releasing another key in between disarms.
  fake_now += 5000;
  EXPECT_EQ(translate_keyup(VK_CONTROL, ctrl), 0);
  EXPECT_EQ(translate_keyup('C', key_data_of(0x2E, false)), 0);
  EXPECT_EQ(translate_keyup(VK_CONTROL, ctrl), 0);
  EXPECT_EQ(translate_keyup(VK_CONTROL, ctrl), 0xFD36);
  // Too slow: the second release only arms again.
  fake_now += 5000;
  EXPECT_EQ(translate_keyup(VK_SHIFT, key_data_of(0x2A, false)), 0);
  fake_now += 1000;
  EXPECT_EQ(translate_keyup(VK_SHIFT, key_data_of(0x2A, false)), 0);
  // Left Alt twice with Shift held gives nothing.
  set_key_down(VK_SHIFT, true);
  EXPECT_EQ(translate_syskeyup(VK_MENU, key_data_of(0x38, false)), 0);
  EXPECT_EQ(translate_syskeyup(VK_MENU, key_data_of(0x38, false)), 0);
  set_key_down(VK_SHIFT, false);
  // Alt+B twice with Alt let go before the B: the B comes up as a plain
  // release between the two Alt releases and disarms.
  fake_now += 5000;
  const unsigned alt = key_data_of(0x38, false);
  EXPECT_EQ(translate_syskeyup(VK_MENU, alt), 0);
  EXPECT_EQ(translate_keyup('B', key_data_of(0x30, false)), 0);
  EXPECT_EQ(translate_syskeyup(VK_MENU, alt), 0);
  EXPECT_EQ(translate_keyup('B', key_data_of(0x30, false)), 0);
  EXPECT_EQ(translate_syskeyup(VK_MENU, alt), 0);
  EXPECT_EQ(translate_syskeyup(VK_MENU, alt), 0xFD42);
  // A Ctrl tap broken by an Alt let go is no double tap either.
  fake_now += 5000;
  EXPECT_EQ(translate_keyup(VK_CONTROL, ctrl), 0);
  EXPECT_EQ(translate_syskeyup(VK_MENU, alt), 0);
  EXPECT_EQ(translate_keyup(VK_CONTROL, ctrl), 0);
  set_editor_clock(nullptr);
}

TEST(Clock, TicksKeepCountingPastThirtyTwoBits) {
  // Past 2^32 milliseconds (49.7 days) and past 2^32 ticks (7.5 years) the
  // count goes on rising, so due times and tap windows stay right.
  const std::uint64_t moments[] = {(1ull << 32) - 1000, (1ull << 32) + 1000, (1ull << 32) * 10000 / 182 + 100,
                                   (1ull << 40)};
  std::uint64_t last = 0;
  for (std::uint64_t ms : moments) {
    fake_now = ms;
    set_editor_clock(fake_clock);
    EXPECT_GT(bios_ticks(), last) << ms;
    EXPECT_EQ(bios_ticks(), ms * 182 / 10000);
    last = bios_ticks();
  }
  set_editor_clock(nullptr);
}

TEST_F(KeyInput, TypedKeysAndInputMethodBig5ReachTheDocument) {
  open_document();
  type('h', 0x23);
  type('i', 0x17);
  post_keyboard_message(KeyMessage::KeyDown, VK_SHIFT, key_data_of(0x2A, false));
  set_key_down(VK_SHIFT, true);
  type('!', 0x02);
  set_key_down(VK_SHIFT, false);
  // An input method delivers the Big5 character 中 (A4 A4) as two bytes.
  post_keyboard_message(KeyMessage::Char, 0xA4, 0);
  post_keyboard_message(KeyMessage::Char, 0xA4, 0);
  process_all();
  EXPECT_EQ(text(), "hi!\xA4\xA4");
  EXPECT_EQ(std::string(last_char_text), "\xA4\xA4");
}

TEST_F(KeyInput, WindowSystemKeysBecomeKeyCodes) {
  // X keyboard codes (evdev + 8) with the text the key produced.
  const struct { const char* what; std::vector<PlatformKeyEvent> events; std::vector<KeyCode> codes; } cases[] = {
      {"a", {{true, 38, "a"}, {false, 38, ""}}, {'a'}},
      {"shift+a", {{true, 50, ""}, {true, 38, "A"}, {false, 38, ""}, {false, 50, ""}}, {'A'}},
      {"ctrl+right", {{true, 37, ""}, {true, 114, ""}, {false, 114, ""}, {false, 37, ""}}, {0x4D11}},
      {"right ctrl+a", {{true, 105, ""}, {true, 38, "\x01"}, {false, 38, ""}, {false, 105, ""}}, {0x1E01}},
      {"alt+b", {{true, 64, ""}, {true, 56, "b"}, {false, 56, ""}, {false, 64, ""}}, {0x1D02}},
      {"f2", {{true, 68, ""}}, {0x3C00}},
      {"keypad enter", {{true, 104, "\r"}}, {0xE00D}},
      {"num lock, keypad 8", {{true, 77, ""}, {false, 77, ""}, {true, 80, "8"}}, {0xFD45, '8'}},
      {"grey up", {{true, 111, ""}}, {0x4810}},
      {"super+e", {{true, 133, ""}, {true, 26, "e"}, {false, 26, ""}, {false, 133, ""}}, {0xFC45}},
      {"input method", {{true, 0, "\xA4\xA4"}}, {0xA4, 0xA4}},
  };
  for (const auto& c : cases) {
    reset_keyboard_layer();
    platform::event_queue().clear();
    for (const PlatformKeyEvent& e : c.events) feed_platform_key(e);
    std::vector<KeyCode> got;
    while (auto e = platform::event_queue().take()) got.push_back(static_cast<KeyCode>(e->code));
    EXPECT_EQ(got, c.codes) << c.what;
  }
}

TEST_F(KeyInput, NoKeyIsLostInAFlood) {
  open_document();
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    post_key_code(static_cast<KeyCode>(c));
    expected += c;
  }
  process_all();
  EXPECT_EQ(text(), expected);
}

TEST_F(KeyInput, BoundKeysRunTheirMacros) {
  open_document();
  ASSERT_EQ(define_key("c-f5", "'bound'"), 0);
  ASSERT_EQ(define_key("a-x", "[key c-f5]'!'"), 0);
  EXPECT_EQ(define_key("no-such-key", "'x'"), -1);
  post_key_code(static_cast<KeyCode>(find_key_code("a-x")));
  process_all();
  EXPECT_EQ(text(), "bound!");
}

TEST_F(KeyInput, XdefBindingsTakeTheNextKeystroke) {
  open_document();
  ASSERT_EQ(define_key("c-f5", "[xdef f1='one'][xdef f2='two']"), 0);
  post_key_code(static_cast<KeyCode>(find_key_code("c-f5")));
  post_key_code('a');  // not one of the offered keys: beeps, the offer stays
  post_key_code(static_cast<KeyCode>(find_key_code("f2")));
  post_key_code('b');  // the offer is gone: typed
  process_all();
  EXPECT_EQ(text(), "twob");
  EXPECT_EQ(key_beep_count, 1);
}

TEST_F(KeyInput, EscapeTakesTheNextKeyLiterally) {
  open_document();
  ASSERT_EQ(define_key("lbracket", "'X'"), 0);
  ASSERT_EQ(run("[escape]"), 0);
  post_key_code('[');
  post_key_code(0x1E01);  // Ctrl+A after a second [escape] beeps
  process_next_key(0);
  ASSERT_EQ(run("[escape]"), 0);
  process_next_key(0);
  post_key_code('[');
  process_all();
  EXPECT_EQ(text(), "[X");
  EXPECT_EQ(key_beep_count, 1);
}

TEST_F(KeyInput, KeyCommandErrors) {
  open_document();
  define_user_macro("mymacro", "'m'");
  ASSERT_EQ(define_key("c-f1", "[key c-f1]"), 0);  // nests without end
  const struct { const char* macro; int error; } cases[] = {
      {"[key f5]", ERR_KEY_WITHOUT_MACRO},
      {"[key mymacro]", ERR_KEY_USER_MACRO},
      {"[key not-a-key]", ERR_UNKNOWN_COMMAND},
      {"[key c-f1]", ERR_KEY_NESTING},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.macro), c.error) << c.macro;
    EXPECT_EQ(key_nesting, 0) << c.macro;
  }
}

TEST_F(KeyInput, AKeyWithoutMacroNamesItselfInABox) {
  open_document();
  post_key_code(static_cast<KeyCode>(find_key_code("f5")));
  process_all();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("f5"), std::string::npos);
  EXPECT_TRUE(host.sounds.empty());
}

// The key named is the one without a macro, on the message line for a
// macro's [key] and in the box for a key whose macro asked for it.
TEST_F(KeyInput, TheUndefinedKeyMessageNamesTheKeyWithoutAMacro) {
  open_document();
  EXPECT_EQ(run("[key f11]"), ERR_KEY_WITHOUT_MACRO);
  const std::string said = message_file_text(ERR_KEY_WITHOUT_MACRO);
  EXPECT_EQ(said.rfind("f11 ", 0), 0u) << said;
  EXPECT_EQ(said.find("%s"), std::string::npos) << said;
  ASSERT_EQ(define_key("f5", "[key w-z]"), 0);
  post_key_code(static_cast<KeyCode>(find_key_code("f5")));
  process_all();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].find("f5"), std::string::npos) << host.boxes[0];
  EXPECT_NE(host.boxes[0].find("w-z"), std::string::npos) << host.boxes[0];
}

TEST_F(KeyInput, CheckEventSwallowsAWaitingKey) {
  open_document();
  ASSERT_EQ(run("[check event]"), 0);
  EXPECT_EQ(current_key, 1);
  post_key_code('q');
  ASSERT_EQ(run("[check event]"), 0);
  EXPECT_EQ(current_key, 27);
  process_all();
  EXPECT_EQ(text(), "");
}

TEST_F(KeyInput, TimerMacrosRunWhenDueAndFollowTheirDefinitions) {
  open_document();
  startup_files_opened = true;
  register_timer_macro(5, "'5'");
  register_timer_macro(10, "'T'");
  run_idle_tasks();  // nothing due yet
  fake_now += 6000;
  run_idle_tasks();
  EXPECT_EQ(text(), "5");
  fake_now += 6000;
  run_idle_tasks();
  EXPECT_EQ(text(), "55T");
  register_timer_macro(5, "");  // removes the 5-second timer only
  EXPECT_EQ(timer_macro_count(), 1);
  fake_now += 11000;
  run_idle_tasks();
  EXPECT_EQ(text(), "55TT");
  // Before the start-up files are open no timer runs.
  startup_files_opened = false;
  fake_now += 11000;
  run_idle_tasks();
  EXPECT_EQ(text(), "55TT");
}

TEST_F(KeyInput, AFailingTimerMacroLeavesTheInterruptedMacroAlone) {
  open_document();
  startup_files_opened = true;
  register_timer_macro(3, "[no such command]");
  fake_now += 4000;
  // The timer fires inside a running macro's block.
  ASSERT_EQ(run("[if 1]'a'[end]"), 0);
  block_level = 1;
  block_stack[1].kind = 'I';
  block_stack[1].run = true;
  error_number = 0;
  run_idle_tasks();
  EXPECT_EQ(error_number, 0);
  EXPECT_EQ(block_level, 1);
  EXPECT_EQ(block_stack[1].kind, 'I');
  block_level = 0;
  block_stack[1] = BlockFrame{};
  // The timer's error is reported after the next key.
  EXPECT_EQ(pending_timer_error, ERR_UNKNOWN_COMMAND);
  post_key_code('b');
  process_all();
  EXPECT_EQ(pending_timer_error, 0);
  EXPECT_EQ(text(), "ab");
}

TEST_F(KeyInput, WaitsEndAtAKeyAndSkipInBatchMode) {
  EXPECT_EQ(wait_ticks_or_key(36), 0);  // the hand-driven clock: ends without a key
  post_key_code('z');
  EXPECT_EQ(wait_ticks_or_key(36), 1);
  EXPECT_EQ(read_next_key(0), 'z');  // the key is read normally afterwards
  batch_mode = true;
  post_key_code('z');
  EXPECT_EQ(wait_ticks_or_key(36), 0);
}

// A stand-in for the definition reader: "def NAME=text" lines only.
int simple_loader(const char* text, int length) {
  std::istringstream in(std::string(text, static_cast<std::size_t>(length)));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("def ", 0) != 0) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      error_number = ERR_BAD_COMMAND;
      return -1;
    }
    const std::string name = line.substr(4, eq - 4), body = line.substr(eq + 1);
    if (define_key(name, body) == 0) continue;
    define_user_macro(name, body);
    if (name.rfind("*T", 0) == 0) register_timer_macro(std::atoi(name.c_str() + 2), body);
  }
  return 0;
}

// The box that asks whether a failed macro goes on begins with the macro
// file's path and the line the failing command stands on: in a macro the
// file defined, and in a file being read.
TEST_F(KeyInput, TheErrorPromptSaysWhereInTheMacroFile) {
  open_document();
  const std::string path = (work_ / "err.pro").string();
  std::ofstream(work_ / "err.pro") << "def a='a'\r\ndef b='b'\r\ndef bad=[line 1][nosuchcmd][message after]\r\n";
  ASSERT_EQ(run("[m err.pro]"), 0) << (host.boxes.empty() ? "" : host.boxes[0]);
  host.boxes.clear();
  run("[bad]");
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("|" + path + ",  line 3\n[nosuchcmd]\n\n"), std::string::npos) << host.boxes[0];
  std::ofstream(work_ / "late.pro") << "def a='a'\r\ndef b='b'\r\ndef broken\r\n";
  host.boxes.clear();
  run("[m late.pro]");
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("|" + (work_ / "late.pro").string() + ",  line 3\ndef broken"), std::string::npos)
      << host.boxes[0];
  // A macro typed or run from code stands in no file: no place is named.
  host.boxes.clear();
  run("[line 1][nosuchcmd]");
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("|[nosuchcmd]"), std::string::npos) << host.boxes[0];
}

// Each binding notes the line its definition stands on, counted through
// the whole file: past blank and continued lines, a bad line inside a body
// that the user chose to skip (whose box names its own line), and on after
// an immediate command that read another file, whose binding notes its
// own file and line.
TEST_F(KeyInput, EachBindingNotesTheLineOfItsDefinition) {
  open_document();
  std::ofstream(work_ / "inner.pro", std::ios::binary) << "\r\ndef f9='i'\r\n";
  std::vector<std::string> lines = {"def f1='a'", "", "def f2=[top]", "  [bottom]", "def s-f1=[top]", "  dog",
                                    "def s-f2='c'", "[m inner.pro]", "def s-f3='d'", "def mymacro=[top]",
                                    "def A-F1='\xA4\x40'"};
  std::map<std::string, int> want = {{"f1", 1}, {"f2", 3}, {"s-f1", 5}, {"s-f2", 7},
                                     {"s-f3", 9}, {"mymacro", 10}, {"a-f1", 11}};
  for (int i = 1; i <= 26; ++i) {
    const std::string key = "w-" + std::string(1, static_cast<char>('a' + i - 1));
    if (i % 3 == 0) lines.emplace_back();
    lines.push_back("def " + key + "='" + key + "'");
    want[key] = static_cast<int>(lines.size());
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  std::ofstream(work_ / "outer.pro", std::ios::binary) << text;
  host.boxes.clear();
  host.yes_no_answers = {true};
  ASSERT_EQ(run("[m outer.pro]"), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("|" + (work_ / "outer.pro").string() + ",  line 6\ndog"), std::string::npos)
      << host.boxes[0];
  for (const auto& [name, line] : want) {
    MacroPlace place;
    if (const int row = find_key_row(name); row >= 0) {
      place = key_table()[row].place;
    } else {
      for (UserMacro* m = user_macros; m; m = m->next)
        if (m->name == name) place = m->place;
    }
    EXPECT_EQ(place.path, (work_ / "outer.pro").string()) << name;
    EXPECT_EQ(place.line, line) << name;
  }
  const KeyDefinition& inner = key_table()[find_key_row("f9")];
  EXPECT_EQ(inner.place.path, (work_ / "inner.pro").string());
  EXPECT_EQ(inner.place.line, 2);
}

TEST_F(KeyInput, MacroFilesAreCachedReloadedAndUnloaded) {
  open_document();
  const DefinitionLoader saved_loader = definition_loader;
  definition_loader = simple_loader;
  const int reads_before = macro_file_reads;  // earlier tests read files too
  std::ofstream(work_ / "my.pro") << "def f5='five'\ndef hello='hi'\ndef *T7='t'\ndef autoexec='A'\n";
  EXPECT_EQ(run("[m my.pro]"), 0);
  EXPECT_EQ(run("[m my.pro]"), 0);
  EXPECT_EQ(macro_file_reads - reads_before, 1);  // unchanged: read once, its autoexec ran twice
  EXPECT_EQ(text(), "AA");
  // A changed file is read again; what it no longer binds stays as it was.
  std::ofstream(work_ / "my.pro") << "def f5='FIVE'\ndef hello='hi'\ndef *T7='t'\n";
  fs::last_write_time(work_ / "my.pro", fs::last_write_time(work_ / "my.pro") + std::chrono::seconds(5));
  EXPECT_EQ(run("[m my.pro]"), 0);
  EXPECT_EQ(macro_file_reads - reads_before, 2);
  EXPECT_EQ(key_table()[find_key_row("f5")].macro, "'FIVE'");
  EXPECT_EQ(timer_macro_count(), 1);
  // Unloading takes back the key, the macros and the timer.
  EXPECT_EQ(run("[unload my.pro]"), 0);
  EXPECT_FALSE(key_table()[find_key_row("f5")].has_macro);
  EXPECT_EQ(timer_macro_count(), 0);
  EXPECT_EQ(find_user_macro(command_hash("hello"), "hello", 0), -1);
  EXPECT_EQ(macro_file_count(), 0);
  const struct { const char* macro; int error; } errors[] = {
      {"[unload my.pro]", ERR_MACRO_FILE_NOT_FOUND},
      {"[m missing.pro]", ERR_MACRO_FILE_NOT_FOUND},
  };
  for (const auto& e : errors) EXPECT_EQ(run(e.macro), e.error) << e.macro;
  std::ofstream(work_ / "bad.pro") << "def broken\n";
  EXPECT_EQ(run("[m bad.pro]"), ERR_BAD_COMMAND);
  fs::permissions(work_ / "bad.pro", fs::perms::none);
  if (::geteuid() != 0) {
    fs::last_write_time(work_ / "bad.pro", fs::last_write_time(work_ / "bad.pro") + std::chrono::seconds(5));
    EXPECT_EQ(run("[m bad.pro]"), 28);
  }
  definition_loader = saved_loader;
}

TEST(StartupLine, SwitchesAndNames) {
  StartupArguments a;
  ASSERT_TRUE(parse_command_line("/B /P=job.pro a.txt \"c d.txt\" /D=[e x.txt][e y.txt]", a));
  EXPECT_TRUE(a.batch_mode);
  EXPECT_EQ(a.macro_file_name, "job.pro");
  EXPECT_EQ(a.startup_command, "[e x.txt]");
  EXPECT_EQ(a.file_names, (std::vector<std::string>{"a.txt", "c d.txt", "[e", "y.txt]"}));
  StartupArguments b;
  EXPECT_FALSE(parse_command_line("/b x.txt", b));
  EXPECT_FALSE(parse_command_line("/Q=1", b));
  StartupArguments c;
  ASSERT_TRUE(parse_command_line("two words.txt", c));
  EXPECT_EQ(c.file_names, std::vector<std::string>{"two words.txt"});
}

// A batch run: the profile's autoexec edits, saves and quits; the run ends
// because the macro quit, with the edited file on disk.
TEST_F(KeyInput, BatchRunWithProfileEditsSavesAndQuits) {
  const DefinitionLoader saved_loader = definition_loader;
  definition_loader = simple_loader;
  std::ofstream(work_ / "job.pro") << "def autoexec=[line 1]'done'[save][all quit]\n";
  std::ofstream(work_ / "doc.txt") << "old\n";
  StartupArguments args;
  ASSERT_TRUE(parse_command_line("/B /P=job.pro doc.txt", args));
  EXPECT_EQ(open_startup_files(args), 1);
  EXPECT_TRUE(run_key_loop());
  EXPECT_TRUE(editor_exited);
  std::ifstream in(work_ / "doc.txt");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "doneold");  // saved with the file's own LF
  definition_loader = saved_loader;
}

// The shipped profile loads (from the program folder) and binds real keys.
TEST_F(KeyInput, DefaultProfileLoadsFromTheProgramFolder) {
  open_document();  // its immediate commands need a document
  EXPECT_EQ(load_profile("SCRIVANE.PRO"), 0);
  EXPECT_EQ(key_table()[find_key_row("c-s")].macro, "[save]");
  EXPECT_EQ(find_user_macro(command_hash("allquitask"), "allquitask", 0), 0);
}

// The same run through the program and its definition reader.
TEST(ProgramRun, BatchProfileRunLeavesTheEditedFile) {
  const fs::path dir = fs::temp_directory_path() / ("scrivane_batch_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "job.pro") << "def autoexec=[line 1]'done'[save][all quit]\n";
  std::ofstream(dir / "doc.txt") << "old\n";
  const std::string command = "cd " + dir.string() + " && " SCRIVANE_BIN_DIR "/scrivane /B /P=job.pro doc.txt";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "doc.txt");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "doneold");  // an LF file keeps its LF line ends
  fs::remove_all(dir);
}

// A batch run cannot ask: every way out with a modified document keeps it,
// the file stays as it was, and the run ends with status 1 naming it.
TEST(ProgramRun, BatchRunNeverDiscardsAModifiedDocument) {
  const fs::path dir = fs::temp_directory_path() / ("scrivane_batch_quit_" + std::to_string(::getpid()));
  const char* ways_out[] = {
      "[all quit]",      // a key or a macro
      "[q]",             // the last document
      "[allquitask]",    // the close hook of the shipped profile
  };
  for (const char* way : ways_out) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "job.pro") << "def allquitask=[all quit]\ndef autoexec=[line 1]'new'" << way << "\n";
    std::ofstream(dir / "doc.txt") << "old\r\n";
    const std::string command = "cd " + dir.string() + " && " SCRIVANE_BIN_DIR "/scrivane /B /P=job.pro doc.txt 2>err";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1) << way;
    std::ifstream in(dir / "doc.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old\r\n") << way;
    std::ifstream err(dir / "err");
    const std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("doc.txt was modified and is not saved"), std::string::npos) << way << ": " << said;
  }
  // The headless run: the quit fails with its error and status 1.
  std::ofstream(dir / "macro") << "[line 1]'new'[all quit]";
  const std::string command = "cd " + dir.string() + " && " SCRIVANE_BIN_DIR "/scrivane --headless macro doc.txt >out 2>err";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  std::ifstream out(dir / "out");
  std::string first;
  std::getline(out, first);
  EXPECT_EQ(first, "error 245");
  fs::remove_all(dir);
}

}  // namespace
