// Layouts and input modes over a backend the test controls: the [push
// input] stack, the list file of [getimm], choosing by [changeimm] and
// [selectimm] (DefaultIMM), [immdic], the INPUT option, the status line's
// input-mode field, and the desktop model that follows composed text.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/core/system_variables.h"
#include "editor/shell/prompts.h"
#include "editor/input/input_commands.h"
#include "editor/links/main_ini.h"
#include "editor/menus/menu_host.h"
#include "editor/menus/menu_model.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/input_methods.h"
#include "editor/shell/status_line.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"

namespace fs = std::filesystem;

namespace {

std::string big5(const char* utf8) { return platform::utf8_to_big5(utf8); }

// Three layouts: US, an input method with a description, one without.
class FakeBackend : public InputMethodBackend {
 public:
  std::vector<InputLayout> layouts() override {
    // The method raw has no description and is left out of the lists, so pinyin, fourth here, is
    // third in them.
    return {{"00000409", big5("英數"), true, ENGLISH_LAYOUT_HANDLE},
            {"chewing", big5("新酷音"), false, 11},
            {"raw", "", false, 12},
            {"pinyin", big5("拼音"), false, 13}};
  }
  std::string active_layout() override { return active; }
  // Takes any id, so made-up names such as layout0 work, and logs each call so that a test can
  // check order and count.
  bool activate(const std::string& id) override {
    activated.push_back(id);
    active = id;
    // Going to the US layout drops Chinese mode, which the test of modes relies on.
    if (id == "00000409") native = false;
    return true;
  }
  bool native_mode() override { return native; }
  void set_native_mode(bool on) override { native = on; }
  bool has_input_context() override { return active != "00000409"; }
  bool full_shape() override { return full; }
  void set_full_shape(bool on) override { full = on; }
  bool can_switch() const override { return true; }

  std::string active = "00000409";
  bool native = false, full = false;
  std::vector<std::string> activated;
};

// Puts a fresh fake backend and menu host under the engine for each test, so a command given to
// run() can be judged by what reached them.
class InputMethodTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto fake = std::make_unique<FakeBackend>();
    backend = fake.get();
    set_input_backend(std::move(fake));
    // Starts popups_shown afresh, which the count of 2 in the [immdic] test needs.
    scripted_menu_host() = ScriptedMenuHost{};
    ensure_cell_screen();
  }
  void TearDown() override {
    // The hook and the stored DefaultIMM outlive a test. Left set, they would give the next one a
    // dialog and a preselected layout; NULL is read as no default.
    select_imm_dialog_hook = nullptr;
    main_ini_write("SET", "DefaultIMM", "NULL");
    EngineTest::TearDown();
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  FakeBackend* backend = nullptr;
};

TEST_F(InputMethodTest, TenPushesAndTenPopsRestoreNineLayoutsInReverse) {
  for (int i = 0; i < 10; ++i) {
    // Set directly, so each push finds a different layout without an activate call being logged.
    backend->active = "layout" + std::to_string(i);
    EXPECT_EQ(run("[push input]"), 0);
  }
  backend->activated.clear();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(run("[pop input]"), 0);
  std::vector<std::string> want;
  // layout9 is missing: with nine saved, the tenth push only raised the count and the first pop
  // only lowered it.
  for (int i = 8; i >= 0; --i) want.push_back("layout" + std::to_string(i));
  EXPECT_EQ(backend->activated, want);
  EXPECT_EQ(input_stack.count, 0);
  EXPECT_EQ(run("[pop input]"), 0) << "an empty stack does nothing";
  EXPECT_EQ(backend->activated.size(), 9u);
}

TEST_F(InputMethodTest, TheListFileAndChoosingFromIt) {
  const fs::path list = platform::temp_folder() / "imm_test.txt";
  EXPECT_EQ(run("[getimm " + list.string() + "]"), 0);
  // The numbers count from 1 and run on without a gap where raw was passed over.
  EXPECT_EQ(read(list), "1. " + big5("英數") + "\n2. " + big5("新酷音") + "\n3. " + big5("拼音") + "\n");
  SystemVariable* count = find_system_variable("Count");
  read_system_variable(*count);
  EXPECT_EQ(count->number, 3);
  fs::remove(list);
  // Without a file name the list goes to the private temp folder.
  EXPECT_EQ(run("[getimm]"), 0);
  EXPECT_TRUE(fs::exists(platform::temp_folder() / "IMMLIST.TXT"));
  // A list that cannot be written: error 25 (%Error says so).
  EXPECT_EQ(run("[getimm /no/such/folder/list.txt]"), 0);
  SystemVariable* err = find_system_variable("Error");
  read_system_variable(*err);
  EXPECT_EQ(err->number, 1);
  // [changeimm] takes the first line holding the text; the file is gone after.
  EXPECT_EQ(run("[changeimm 3.]"), 0);
  EXPECT_EQ(backend->active, "pinyin");
  EXPECT_EQ(run("[changeimm " + big5("新酷") + "]"), 0);
  EXPECT_EQ(backend->active, "chewing");
  EXPECT_EQ(run("[changeimm nothing]"), 0);
  EXPECT_EQ(backend->active, "chewing");
  // Holds although the last command matched nothing, since the file is removed before the match is
  // looked at. It is also the file the bare [getimm] left above.
  EXPECT_FALSE(fs::exists(platform::temp_folder() / "IMMLIST.TXT"));
}

TEST_F(InputMethodTest, SelectimmChoosesAndRemembersTheDefault) {
  // The hook is a plain function pointer, so its lambda cannot capture and reports through
  // statics. The -2 is neither an index nor the -1 for no selection, so it shows whether the hook
  // ran.
  static int offered_selection = -2;
  static std::vector<std::string> offered;
  select_imm_dialog_hook = [](const std::vector<std::string>& entries, int selected) {
    offered = entries;
    offered_selection = selected;
    return 2;
  };
  EXPECT_EQ(run("[selectimm]"), 0);
  EXPECT_EQ(offered.size(), 3u);
  EXPECT_EQ(offered_selection, -1);
  EXPECT_EQ(backend->active, "pinyin");
  // The handle is stored, not the position: 13 belongs to pinyin, which the second run finds again
  // at index 2.
  EXPECT_EQ(main_ini_string("SET", "DefaultIMM"), "13");
  EXPECT_EQ(run("[selectimm]"), 0);
  EXPECT_EQ(offered_selection, 2);
  // DefaultIMM is what start-up activates.
  backend->active = "00000409";
  activate_default_imm();
  EXPECT_EQ(backend->active, "pinyin");
  // Cancel changes nothing.
  select_imm_dialog_hook = [](const std::vector<std::string>&, int) { return -1; };
  backend->active = "00000409";
  EXPECT_EQ(run("[selectimm]"), 0);
  EXPECT_EQ(backend->active, "00000409");
}

TEST_F(InputMethodTest, ImmdicOffersTheInternalCode) {
  // A4 A4 is one two-byte Big5 character. The escape ends before the x, which is no hex digit, and
  // that x shows that just two bytes are taken.
  open_document_lines("a.txt", {"\xA4\xA4x"});
  EXPECT_EQ(run("[immdic]"), 0);
  ASSERT_TRUE(popup_menu);
  ASSERT_EQ(popup_menu->children.size(), 1u);
  EXPECT_EQ(popup_menu->children[0]->label, big5("內碼：") + "A4A4");
  EXPECT_EQ(run("[immdic x]"), 0);
  EXPECT_EQ(popup_menu->children[0]->label, big5("內碼：") + "78");
  EXPECT_EQ(scripted_menu_host().popups_shown, 2);
}

TEST_F(InputMethodTest, ModesTheStatusLineAndTheInputOption) {
  open_document_lines("a.txt", {"x"});
  draw_status_line();
  const int row = status_geometry.status_row;
  // Gathers the first byte of 30 cells. Big5 text lies one byte to a cell, so the field can be
  // searched as a string.
  auto field = [&] {
    std::string s;
    for (int c = 0; c < 30; ++c) s += static_cast<char>(cell_address(row, c)[0]);
    return s;
  };
  EXPECT_NE(field().find(big5("【英數：半形】")), std::string::npos);
  EXPECT_EQ(run("[set input C]"), 0);
  EXPECT_TRUE(backend->native);
  SystemVariable* chinese = find_system_variable("InputChinese");
  read_system_variable(*chinese);
  EXPECT_EQ(chinese->number, 1);
  backend->active = "chewing";
  draw_status_line();
  EXPECT_NE(field().find(big5("【中文：半形】")), std::string::npos);
  // A prompt needs plain keys: Chinese input goes off and comes back.
  EXPECT_TRUE(chinese_input_hook(false));
  EXPECT_FALSE(backend->native);
  EXPECT_EQ(backend->active, "00000409");
  chinese_input_hook(true);
  EXPECT_TRUE(backend->native);
  EXPECT_EQ(run("[set input E]"), 0);
  EXPECT_FALSE(backend->native);
  EXPECT_EQ(run("[set input H]"), 0);
  EXPECT_EQ(backend->active, "00000409");
}

// Uses the model directly, without the fixture. It starts with one layout; composed text brings in
// a second and turns native mode on, and activating the US layout turns it off. As can_switch() is
// false, [changeimm] over such a backend answers a choice other than English with its message.
TEST(DesktopInputMethod, FollowsComposedText) {
  DesktopInputMethod d;
  EXPECT_EQ(d.layouts().size(), 1u);
  EXPECT_FALSE(d.native_mode());
  d.note_composed_text(true);
  EXPECT_TRUE(d.native_mode());
  EXPECT_EQ(d.layouts().size(), 2u);
  EXPECT_TRUE(d.activate("00000409"));
  EXPECT_FALSE(d.native_mode());
  EXPECT_FALSE(d.can_switch());
}

}  // namespace
