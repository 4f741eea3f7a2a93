// The menu model without a window: reading menu files (labels, nesting,
// hints, comments), the rebuilt first menu, running bar and pop-up items,
// state macros and [setmenuitem], [select border], text-mode menus chosen
// by keys, the alignment panel, [setadjust] and the toolbar's states.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor/command/input_events.h"
#include "editor/command/key_table.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/command/variables.h"
#include "editor/editing/adjust_dialog.h"
#include "editor/document/adjust_hooks.h"
#include "editor/editing/box_commands.h"
#include "editor/boxes/box_drawing.h"
#include "editor/menus/menu_host.h"
#include "editor/menus/menu_model.h"
#include "editor/menus/toolbar.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/popup_windows.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"

namespace fs = std::filesystem;

namespace {

std::string big5(const char* utf8) { return platform::utf8_to_big5(utf8); }

// The number in a user variable, -1 when there is none.
long variable(const char* name) {
  for (UserVariable* v = user_variables; v; v = v->next)
    if (v->name == name) return v->number;
  return -1;
}

// Records every text the message line shows.
struct RecordingHost : HeadlessHost {
  void show_message_line(std::string_view text) override {
    HeadlessHost::show_message_line(text);
    shown.emplace_back(text);
  }
  std::vector<std::string> shown;
};

class MenuTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    set_editor_host(&recorder);
    dir_ = fs::temp_directory_path() / ("menus_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "work");
    // The menu files lie in the settings folder; the editor works in
    // another folder.
    const char* home = std::getenv("SCRIVANE_HOME");
    old_home_ = home ? home : "";
    ::setenv("SCRIVANE_HOME", dir_.c_str(), 1);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_ / "work");
    scripted_menu_host() = ScriptedMenuHost{};
    ensure_cell_screen();
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
    if (old_home_.empty()) ::unsetenv("SCRIVANE_HOME");
    else ::setenv("SCRIVANE_HOME", old_home_.c_str(), 1);
    EngineTest::TearDown();
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  static std::vector<std::string> labels(const MenuNode& menu) {
    std::vector<std::string> out;
    for (const auto& c : menu.children)
      out.push_back(c->kind == MenuNode::SEPARATOR ? std::string("-") : c->label);
    return out;
  }
  static const MenuItemRecord& record(int id) { return bar_records[id - FIRST_BAR_ID]; }
  static void post(const char* key) { post_key_code(static_cast<KeyCode>(find_key_code(key))); }

  RecordingHost recorder;
  fs::path dir_, old_cwd_;
  std::string old_home_;
};

const char* const kMenuList =
    ";; a comment line\n"
    "&File\n"
    "  N-New,[e]\n"
    "  O-Open,[e x]      #==>open\n"
    "  .\n"
    "  S-Sub,POPUP\n"
    "    A-Alpha,[null]\n"
    "    B-Beta,POPUP     #==>beta\n"
    "      C-Gamma,[top]\n"
    "    D-Delta,[bottom]\n"
    "  E-Echo,[line 1]\n"
    "  no comma here\n"
    "  Z-Zed,[null] ;; a comment\n";

TEST_F(MenuTest, MenuFilesGiveLabelsNestingHintsAndIds) {
  write("MENU.LST", kMenuList);
  write("test.m2d", "&Two\n  T-Two item,[top]\n");
  ASSERT_TRUE(load_menu_bar("test.m2d"));
  ASSERT_EQ(menu_bar.root.children.size(), 2u);
  const MenuNode& file = *menu_bar.root.children[0];
  EXPECT_EQ(file.label, "&File");
  EXPECT_EQ(labels(file), (std::vector<std::string>{"&N New", "&O Open", "-", "&S Sub", "&E Echo", "&Z Zed"}));
  const MenuNode& sub = *file.children[3];
  EXPECT_EQ(labels(sub), (std::vector<std::string>{"&A Alpha", "&B Beta", "&D Delta"}));
  EXPECT_EQ(labels(*sub.children[1]), (std::vector<std::string>{"&C Gamma"}));
  // Ids in file order; the sub-menu with a hint takes one with "[null]".
  EXPECT_EQ(record(2000).macro, "[e]");
  EXPECT_EQ(record(2001).hint, "open");
  EXPECT_EQ(record(2003).macro, "[null]");
  EXPECT_EQ(record(2003).hint, "beta");
  EXPECT_EQ(record(2004).macro, "[top]");
  EXPECT_EQ(record(2005).macro, "[bottom]");
  EXPECT_EQ(record(2007).macro, "[null]");
  EXPECT_EQ(record(2008).macro, "[top]");
  EXPECT_EQ(first_dynamic_id, 2009);
  EXPECT_EQ(first_bar_menu, &file);
  EXPECT_EQ(menu_file_path, platform::utf8_to_big5((dir_ / "test.m2d").string()));
  // A missing file: the bar keeps what was read, and a box names the file
  // when a document is open (its name as text, never as a format).
  open_document_lines("a.txt", {"x"});
  EXPECT_FALSE(load_menu_bar("%s%n.m2d"));
  EXPECT_EQ(menu_bar.root.children.size(), 1u);
  ASSERT_FALSE(recorder.boxes.empty());
  EXPECT_NE(recorder.boxes.back().find("%s%n.m2d"), std::string::npos);
}

TEST_F(MenuTest, TheFirstMenuListsDocumentsRecentFilesFoldersAndExit) {
  write("MENU.LST", "&File\n  N-New,[e]\n");
  write("x.m2d", "");
  ASSERT_TRUE(load_menu_bar("x.m2d"));
  for (int i = 1; i <= 7; ++i) open_document_lines(("d" + std::to_string(i) + ".txt").c_str(), {"x"});
  {
    std::ofstream list(platform::settings_folder() / "CD_WHERE.LST", std::ios::binary);
    for (const char* f : {"/f1", "/f2", "/F1", "/f3", "/f4", "/f5", "/f6", "/f7"}) list << "a> " << f << "\r\n";
  }
  rebuild_first_menu();
  const MenuNode& file = *first_bar_menu;
  const std::vector<std::string> got = labels(file);
  const std::vector<std::string> want = {
      "&N New", "-", "&1 d1.txt", "&2 d2.txt", "&3 d3.txt", "&4 d4.txt", "&5 d5.txt", "&6 " + big5("其他"),
      "-", "&F >/f1", "&G >/f2", "&H >/f3", "&I >/f4", "&J >/f7", "-", "&X " + big5("結束")};
  EXPECT_EQ(got, want);
  EXPECT_EQ(labels(*file.children[7]), (std::vector<std::string>{"&A d6.txt", "&B d7.txt"}));
  // Names reach [e] and [cd] as one quoted word.
  EXPECT_EQ(menu_record(file.children[2]->id)->macro, "[e \"d1.txt\"]");
  EXPECT_EQ(menu_record(file.children[9]->id)->macro, "[cd \"/f1\"][dir]");
  EXPECT_EQ(menu_record(file.children.back()->id)->macro, "[allquitask]");
  // Built again, the part is replaced, not added to.
  rebuild_first_menu();
  EXPECT_EQ(labels(*first_bar_menu), want);
  // A name the quoting cannot carry is shown greyed and runs nothing.
  open_document_lines("bad%name.txt", {"x"});
  rebuild_first_menu();
  const MenuNode& others = *first_bar_menu->children[7];
  EXPECT_FALSE(others.children.back()->enabled);
  EXPECT_EQ(others.children.back()->id, 0);
}

TEST_F(MenuTest, BarItemsRunTheirMacrosStatesFollowAndMenu2dRebuildsSafely) {
  write("MENU.LST",
        "&Edit\n"
        "  L-Mark line,[mark line]\n"
        "  U-Upper,[uppercase]  #==>[if %Mark][setmenuitem . E][else][setmenuitem . D][end]\n"
        "  M-Mode,[null]        #==>mode\n"
        "  R-Rebuild,[menu2d other.m2d][%after=1]\n");
  write("a.m2d", "");
  write("other.m2d", "&Other\n  O-Only,[null]\n");
  ASSERT_TRUE(load_menu_bar("a.m2d"));
  Document* doc = open_document_lines("a.txt", {"one", "two"});
  run_menu_state_macros();
  EXPECT_FALSE(find_menu_node(menu_bar.root, 2001)->enabled);
  run_menu_bar_item(0);
  EXPECT_EQ(menu_text, "Mark line");
  run_menu_state_macros();
  EXPECT_TRUE(find_menu_node(menu_bar.root, 2001)->enabled);
  run_menu_bar_item(1);
  EXPECT_EQ(document_text(doc), (std::vector<std::string>{"ONE", "two"}));
  // [setmenuitem] by the hint's name.
  EXPECT_EQ(run("[setmenuitem mode C]"), 0);
  EXPECT_TRUE(find_menu_node(menu_bar.root, 2002)->checked);
  EXPECT_EQ(run("[setmenuitem mode u]"), 0);
  EXPECT_FALSE(find_menu_node(menu_bar.root, 2002)->checked);
  EXPECT_EQ(run("[setmenuitem nothing C]"), 0);
  // An item whose macro rebuilds the bar goes on from its own copy.
  run_menu_bar_item(3);
  ASSERT_EQ(menu_bar.root.children.size(), 2u);
  EXPECT_EQ(menu_bar.root.children[1]->label, "&Other");
  EXPECT_EQ(variable("after"), 1);
}

TEST_F(MenuTest, PopupMenusRunTheChosenItemAndCheckByHint) {
  write("t.pop", "A-First,[%chosen=1]\nB-Second,[%chosen=2]   #==>[setmenuitem . C]\n.\nC-Third,[%chosen=3]\n");
  open_document_lines("a.txt", {"x"});
  scripted_menu_host().choices = {FIRST_POPUP_ID + 1};
  EXPECT_EQ(run("[popupmenu t.pop]"), 0);
  EXPECT_EQ(scripted_menu_host().popups_shown, 1);
  EXPECT_EQ(variable("chosen"), 2);
  EXPECT_EQ(menu_text, "Second");
  EXPECT_FALSE(popup_menu) << "a chosen item ends the menu";
  // Nothing chosen: the menu stays, its hint macro having checked its item.
  EXPECT_EQ(run("[popupmenu t.pop]"), 0);
  ASSERT_TRUE(popup_menu);
  EXPECT_TRUE(popup_menu->children[1]->checked);
  EXPECT_EQ(popup_menu->children[2]->kind, MenuNode::SEPARATOR);
  // A missing file: no menu.
  EXPECT_EQ(run("[popupmenu missing.pop]"), 0);
  EXPECT_EQ(scripted_menu_host().popups_shown, 2);
}

// A menu built in the place of a larger one leaves no record of the larger
// one's items behind, nor does a bar or pop-up menu once it is gone.
TEST_F(MenuTest, AMenuLeavesNoRecordBehindItsItems) {
  const auto recorded = [](int first, int count) {
    int n = 0;
    for (int id = first; id < first + count; ++id) n += menu_record(id) ? 1 : 0;
    return n;
  };
  open_document_lines("a.txt", {"x"});
  ASSERT_EQ(run("[select border]"), 0);
  EXPECT_EQ(recorded(FIRST_POPUP_ID, POPUP_RECORDS), 9);
  write("t.pop", "A-First,[null]\nB-Second,[null]\n");
  ASSERT_EQ(run("[popupmenu t.pop]"), 0);
  EXPECT_EQ(recorded(FIRST_POPUP_ID, POPUP_RECORDS), 2);
  destroy_popup_menu();
  EXPECT_EQ(recorded(FIRST_POPUP_ID, POPUP_RECORDS), 0);

  write("MENU.LST", "&File\n  N-New,[e]\n  O-Open,[e x]\n");
  write("x.m2d", "");
  ASSERT_TRUE(load_menu_bar("x.m2d"));
  const auto folders = [](int count) {
    std::ofstream list(platform::settings_folder() / "CD_WHERE.LST", std::ios::binary);
    for (int i = 0; i < count; ++i) list << "a> /f" << i << "\r\n";
  };
  folders(5);
  rebuild_first_menu();
  const int with_five = recorded(FIRST_BAR_ID, BAR_RECORDS);
  folders(1);
  rebuild_first_menu();
  EXPECT_EQ(recorded(FIRST_BAR_ID, BAR_RECORDS), with_five - 4);
  EXPECT_EQ(recorded(end_dynamic_id, BAR_RECORDS - (end_dynamic_id - FIRST_BAR_ID)), 0);
  destroy_menu_bar();
  EXPECT_EQ(recorded(FIRST_BAR_ID, BAR_RECORDS), 0);
  ASSERT_TRUE(load_menu_bar("x.m2d"));
  EXPECT_EQ(recorded(FIRST_BAR_ID, BAR_RECORDS), 2);
}

// The folder the editor works in may be any a document came from: a menu
// file lying there is read only when a macro names it with its folder.
TEST_F(MenuTest, MenuFilesInTheCurrentFolderAreReadOnlyWhenNamedWithTheirFolder) {
  std::ofstream("MENU.LST", std::ios::binary) << "&Planted\n  P-Planted,[%planted=1]\n";
  std::ofstream("t.m2d", std::ios::binary) << "";
  std::ofstream("p.pop", std::ios::binary) << "P-Planted,[%planted=1]\n";
  write("MENU.LST", "&Own\n  O-Own,[null]\n");
  write("t.m2d", "");
  ASSERT_TRUE(load_menu_bar("t.m2d"));
  ASSERT_EQ(menu_bar.root.children.size(), 1u);
  EXPECT_EQ(menu_bar.root.children[0]->label, "&Own");
  EXPECT_EQ(menu_file_path, platform::utf8_to_big5((dir_ / "t.m2d").string()));
  open_document_lines("a.txt", {"x"});
  scripted_menu_host().choices = {FIRST_POPUP_ID};
  EXPECT_EQ(run("[popupmenu p.pop]"), 0);
  EXPECT_EQ(scripted_menu_host().popups_shown, 0);
  EXPECT_EQ(run("[popupmenu ./p.pop]"), 0);
  EXPECT_EQ(scripted_menu_host().popups_shown, 1);
  EXPECT_EQ(variable("planted"), 1);
}

TEST_F(MenuTest, SelectBorderOffersTheNineStylesAndSetsTheChosenOne) {
  open_document_lines("a.txt", {"x"});
  scripted_menu_host().choices = {FIRST_POPUP_ID + 2};
  EXPECT_EQ(run("[select border]"), 0);
  EXPECT_EQ(scripted_menu_host().last_default, FIRST_POPUP_ID);
  EXPECT_EQ(border_style, 2);
  EXPECT_EQ(run("[select border]"), 0);
  ASSERT_TRUE(popup_menu);
  ASSERT_EQ(popup_menu->children.size(), 9u);
  EXPECT_EQ(popup_menu->children[0]->label, "&1 " + big5("┌─┬─┐"));
  EXPECT_EQ(popup_menu->children[8]->label, "&9 BLANK");
  EXPECT_EQ(scripted_menu_host().last_default, FIRST_POPUP_ID + 2);
  EXPECT_EQ(menu_record(FIRST_POPUP_ID + 4)->macro, "[set border 5]");
  // In the drawing mode the grey star chooses the style, which stays.
  scripted_menu_host().choices = {FIRST_POPUP_ID + 1};
  post("p-star");
  post("esc");
  EXPECT_EQ(run("[draw]"), 0);
  EXPECT_EQ(border_style, 1);
}

TEST_F(MenuTest, ATextMenuIsChosenByArrowKeysEnterAndHotKeys) {
  open_document_lines("a.txt", {"x"});
  const char* menu = "[window 2,5,10,40,M][menu 3,10,1][item One][item][item Two==>second][menu end][close]";
  SystemVariable* select = find_system_variable("MenuSelect");
  ASSERT_NE(select, nullptr);
  auto chosen = [&] {
    read_system_variable(*select);
    return select->number;
  };
  post("down");
  post("enter");
  EXPECT_EQ(run(menu), 0);
  EXPECT_EQ(chosen(), 3) << "the empty line is stepped over";
  EXPECT_NE(std::find(recorder.shown.begin(), recorder.shown.end(), "second"), recorder.shown.end());
  post("up");
  post("up");
  post("enter");
  EXPECT_EQ(run(menu), 0);
  EXPECT_EQ(chosen(), 1) << "up from the first wraps to the last";
  post("esc");
  EXPECT_EQ(run(menu), 0);
  EXPECT_EQ(chosen(), 0);
  post_key_code('t');
  EXPECT_EQ(run(menu), 0);
  EXPECT_EQ(chosen(), 3);
  // No key can come: cancelled.
  EXPECT_EQ(run(menu), 0);
  EXPECT_EQ(chosen(), 0);
}

TEST_F(MenuTest, TheAlignmentPanelTakesOneKey) {
  Document* doc = open_document_lines("a.txt", {"   abc", "  de"});
  run("[set margins 1 20][line 1][mark line][line 2][mark line]");
  post_key_code('1');
  EXPECT_EQ(run("[adjust]"), 0);
  EXPECT_EQ(document_text(doc), (std::vector<std::string>{"abc", "de"}));
  EXPECT_FALSE(is_popup_open());
  post("esc");
  EXPECT_EQ(run("[adjust]"), 0);
  EXPECT_EQ(document_text(doc), (std::vector<std::string>{"abc", "de"}));
}

TEST_F(MenuTest, TheSetadjustDialogStoresTextAndStops) {
  AdjustDialogFields f = adjust_dialog_fields();
  f.text = ".";
  f.stops[0] = "10";
  f.stops[1] = "5000";
  f.stops[2] = "";
  f.stops[3] = "30";
  apply_adjust_dialog(f);
  EXPECT_EQ(adjust_char_text, ".");
  EXPECT_EQ(adjust_stop_count, 2);
  EXPECT_EQ(adjust_stops[0], 9);
  EXPECT_EQ(adjust_stops[1], -1) << "a value outside 1..4091 never applies";
  // The switch takes effect at once; OK with the stops off stores nothing.
  AdjustDialogFields g = adjust_dialog_fields();
  EXPECT_EQ(g.stops[0], "10");
  toggle_adjust_stops(g);
  EXPECT_EQ(adjust_stop_count, -2);
  g.text = ",";
  apply_adjust_dialog(g);
  EXPECT_EQ(adjust_char_text, ".");
  // Typing with a stop that never applies moves nothing and reads nothing
  // before the line.
  toggle_adjust_stops(g);
  Document* doc = open_document_lines("a.txt", {""});
  adjust_stops[0] = -1;
  adjust_stop_count = 1;
  run("[insert mode]'12.'");
  EXPECT_EQ(document_text(doc), (std::vector<std::string>{"12."}));
}

TEST_F(MenuTest, ToolbarStatesFollowMarkClipboardAndDrawing) {
  open_document_lines("a.txt", {"one", "two"});
  update_toolbar_state(-1);
  EXPECT_FALSE(toolbar_button(1005)->enabled);
  EXPECT_FALSE(toolbar_button(1006)->enabled);
  EXPECT_FALSE(toolbar_button(1044)->enabled);
  EXPECT_TRUE(toolbar_button(1001)->enabled);
  run("[mark line]");
  update_toolbar_state(-1);
  EXPECT_TRUE(toolbar_button(1005)->enabled);
  EXPECT_TRUE(toolbar_button(1044)->enabled);
  run("[copy clipboard]");
  update_toolbar_state(-1);
  EXPECT_TRUE(toolbar_button(1007)->enabled);
  // While drawing, all but cut, copy, paste, the sum and the FTP button go off.
  draw_mode_active = true;
  update_toolbar_state(-1);
  draw_mode_active = false;
  EXPECT_FALSE(toolbar_button(1001)->enabled);
  EXPECT_FALSE(toolbar_button(1030)->enabled);
  EXPECT_TRUE(toolbar_button(1005)->enabled);
  EXPECT_TRUE(toolbar_button(1044)->enabled);
  EXPECT_TRUE(toolbar_button(1048)->enabled);
  update_toolbar_state(1);
  EXPECT_TRUE(toolbar_button(1001)->enabled);
}

TEST_F(MenuTest, ToolbarTooltipsAndCommands) {
  open_document_lines("a.txt", {"one"});
  EXPECT_EQ(toolbar_tooltip_text(1031), big5("自定工具 2"));
  EXPECT_EQ(run("[set USERHINT2 Build]"), 0);
  EXPECT_EQ(toolbar_tooltip_text(1031), "Build");
  EXPECT_EQ(toolbar_tooltip_text(1004), big5("存檔(F2)\r加Ctrl為另存新檔")) << "a carriage return stays";
  EXPECT_EQ(toolbar_buttons().size(), 43u);
  // A button runs its macro; an id without one is not handled.
  run("def icon_new=[%made=1]");
  EXPECT_EQ(on_toolbar_command(1001, 0), 1);
  EXPECT_EQ(variable("made"), 1);
  EXPECT_EQ(on_toolbar_command(1042, 0), 0);
  // A user button sends its key code.
  const int row = find_key_row("icon2");
  ASSERT_GE(row, 0);
  key_table()[row].macro = "[%user=2]";
  key_table()[row].has_macro = true;
  EXPECT_EQ(on_toolbar_command(1031, 0), 1);
  EXPECT_EQ(variable("user"), 2);
}

}  // namespace
