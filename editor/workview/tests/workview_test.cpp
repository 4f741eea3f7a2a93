// The work view's tree without a window: its items, the commands that add,
// delete and list them, expanding and opening.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/command/macro_files.h"
#include "editor/links/main_ini.h"
#include "editor/menus/toolbar.h"
#include "editor/tests/engine_fixture.h"
#include "editor/workview/workview.h"
#include "platform/codec.h"
#include "platform/folders.h"

namespace fs = std::filesystem;

namespace {

// The engine's texts are in Big5, while the expected ones are written here in UTF-8.
std::string B(const char* utf8) { return platform::utf8_to_big5(utf8); }

std::vector<std::string> labels(const WorkViewItem* item) {
  std::vector<std::string> out;
  for (const auto& c : item->children) out.push_back(c->label);
  return out;
}

// Runs the engine with its home, settings and configuration folders inside a folder of its own,
// named by process number so that parallel runs do not meet.
class WorkViewTest : public EngineTest {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("scrivane_workview_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    // The names test the order: the folder "b" must come before "A.txt", and "A.txt" before
    // "c.txt".
    fs::create_directories(dir_ / "home" / "Desktop" / "b");
    fs::create_directories(dir_ / "settings");
    std::ofstream(dir_ / "home" / "Desktop" / "c.txt") << "c";
    std::ofstream(dir_ / "home" / "Desktop" / "A.txt") << "a";
    std::ofstream(dir_ / "notes.txt") << "notes\n";
    // Set before the base class starts the engine, so that its start already sees the test's
    // folders.
    keep_env("HOME", (dir_ / "home").string());
    keep_env("SCRIVANE_HOME", (dir_ / "settings").string());
    keep_env("XDG_CONFIG_HOME", (dir_ / "home" / ".config").string());
    EngineTest::SetUp();
    open_document_lines((dir_ / "a.txt").string().c_str(), {"a"});
  }
  void TearDown() override {
    EngineTest::TearDown();
    // The mount test points this global at its own table, so it is set back for the tests that
    // follow.
    workview_mount_table = "/proc/self/mounts";
    for (auto& [name, value] : kept_) {
      if (value.empty()) ::unsetenv(name.c_str());
      else ::setenv(name.c_str(), value.c_str(), 1);
    }
    fs::remove_all(dir_);
  }
  // Remembers the old value for TearDown. A variable that was not set is kept as an empty string,
  // which TearDown takes as the sign to unset it.
  void keep_env(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    kept_.emplace_back(name, old ? old : "");
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  // The panel must have been turned on first: without it the list of roots is empty and the index
  // is out of range.
  WorkViewItem* root(WorkViewRoot r) { return work_view.roots[static_cast<std::size_t>(r)].get(); }
  std::vector<std::string> listing() { return document_text(current_document); }
  fs::path dir_;
  std::vector<std::pair<std::string, std::string>> kept_;
};

TEST_F(WorkViewTest, MacrosAddDeleteAndListItems) {
  EXPECT_EQ(run("[workview.add ROOT, Tools]"), 0);  // no panel: nothing happens
  EXPECT_TRUE(work_view.roots.empty());
  EXPECT_EQ(run("[set workview on]"), 0);
  SystemVariable* on = find_system_variable("WorkView");
  read_system_variable(*on);
  EXPECT_EQ(on->number, 1);
  ASSERT_EQ(work_view.roots.size(), 7u);
  EXPECT_EQ(root(DOCUMENTS)->label, B("我的文件夾"));
  const std::string notes = (dir_ / "notes.txt").string();
  EXPECT_EQ(run("[workview.add ROOT, Tools][workview.add Tools, Notes, " + notes + "]"), 0);
  // The brackets inside the argument belong to the item's data, so the macro is stored whole and
  // not run when it is added.
  EXPECT_EQ(run("[workview.add Tools, Build, [message built]]"), 0);
  WorkViewItem* build = find_workview_item("Build");
  ASSERT_NE(build, nullptr);
  EXPECT_EQ(build->data, "[message built]");
  EXPECT_EQ(run("[workview.list Tools]"), 0);
  EXPECT_EQ(current_document->name, ".WorkView");
  // Each level is indented by two blanks, and the data follows "==>". "Tools" was added without
  // data, so its label stands alone.
  EXPECT_EQ(listing(), (std::vector<std::string>{"Tools", "  Notes ==> " + notes, "  Build ==> [message built]"}));
  EXPECT_EQ(run("[workview.list]"), 0);
  EXPECT_EQ(listing()[0], B("目前編輯的檔案"));
  // Without an argument the whole tree is listed. "Tools" was added after the seven fixed roots,
  // so its last child ends the listing.
  EXPECT_EQ(listing().back(), "  Build ==> [message built]");
  // Opening: a file opens, a macro runs.
  EXPECT_EQ(open_workview_item(find_workview_item("Notes")), 0);
  EXPECT_EQ(current_document->name, notes);
  EXPECT_EQ(open_workview_item(build), 0);
  EXPECT_NE(host.message_line.find("built"), std::string::npos);
  // An item without data has nothing to open and gives -1.
  EXPECT_EQ(open_workview_item(find_workview_item("Tools")), -1);
  // Deleting.
  EXPECT_EQ(run("[workview.del Tools, Notes]"), 0);
  EXPECT_EQ(find_workview_item("Notes"), nullptr);
  EXPECT_NE(find_workview_item("Build"), nullptr);
  // The refused cases are an unknown item, an unknown parent, an add without a label, and a
  // listing of an unknown item.
  EXPECT_EQ(run("[workview.del Tools, Nothing]"), ERR_BAD_COMMAND);
  EXPECT_EQ(run("[workview.del Nowhere, Build]"), ERR_BAD_COMMAND);
  EXPECT_EQ(run("[workview.add Tools]"), ERR_BAD_COMMAND);
  EXPECT_EQ(run("[workview.list Nothing]"), ERR_BAD_COMMAND);
  // Deleting a branch takes its children along, so the pointer build must not be used after this.
  EXPECT_EQ(run("[workview.del ROOT, Tools]"), 0);
  EXPECT_EQ(find_workview_item("Build"), nullptr);
  // Hidden: the commands do nothing.
  EXPECT_EQ(run("[set workview off][workview.add ROOT, Later]"), 0);
  EXPECT_EQ(find_workview_item("Later"), nullptr);
  // The variable's number is a copy from the last read, so it is read again after the panel was
  // turned off.
  read_system_variable(*on);
  EXPECT_EQ(on->number, 0);
}

TEST_F(WorkViewTest, ExpandingListsDocumentsFoldersAndMounts) {
  run("[set workview on]");
  expand_workview_item(root(OPEN_DOCUMENTS));
  EXPECT_EQ(labels(root(OPEN_DOCUMENTS)), (std::vector<std::string>{"a.txt"}));
  // Documents opened and closed while the branch is open follow.
  const std::string notes = (dir_ / "notes.txt").string();
  EXPECT_EQ(run("[e " + notes + "]"), 0);
  EXPECT_EQ(labels(root(OPEN_DOCUMENTS)), (std::vector<std::string>{"a.txt", "notes.txt"}));
  EXPECT_EQ(run("[q]"), 0);
  EXPECT_EQ(labels(root(OPEN_DOCUMENTS)), (std::vector<std::string>{"a.txt"}));
  // Folders first, then files by name without regard to case.
  expand_workview_item(root(DESKTOP));
  EXPECT_EQ(labels(root(DESKTOP)), (std::vector<std::string>{"b", "A.txt", "c.txt"}));
  EXPECT_EQ(root(DESKTOP)->children[0]->flags, WORKVIEW_FOLDER);
  EXPECT_EQ(root(DESKTOP)->children[0]->data, (dir_ / "home" / "Desktop" / "b").string());
  // Opening a folder lists it.
  EXPECT_EQ(open_workview_item(root(DESKTOP)->children[0].get()), 0);
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix
  // ".DIR".
  EXPECT_EQ(current_document->name.rfind(".DIR", 0), 0u);
  // Mounted file systems, with what they are.
  const fs::path table = dir_ / "mounts";
  // Four mounts give three items. The proc line is left out, ext4 is named a hard disk and iso9660
  // an optical drive, and the nfs mount shows its source, "server:/x".
  std::ofstream(table) << "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n/dev/sr0 /media/cd iso9660 ro 0 0\n"
                          "server:/x /mnt/x nfs rw 0 0\n";
  workview_mount_table = table.string();
  expand_workview_item(root(COMPUTER));
  EXPECT_EQ(labels(root(COMPUTER)), (std::vector<std::string>{"/  " + B("硬式磁碟機"), "/media/cd  " + B("光碟機"),
                                                              "/mnt/x  server:/x"}));
  EXPECT_EQ(root(COMPUTER)->children[1]->data, "/media/cd");
  // The nfs mount in the table does not appear here; it is listed under the computer.
  expand_workview_item(root(NETWORK));
  EXPECT_TRUE(root(NETWORK)->children.empty());
  // Favourites: the favourites folder of the settings folder.
  fs::create_directories(dir_ / "settings" / "Favorites" / "Sites");
  std::ofstream(dir_ / "settings" / "Favorites" / "home.url") << "[InternetShortcut]\nURL=http://127.0.0.1/\n";
  // The folder was made after the panel was turned on, so the branch must read it when it is
  // expanded. Unlike the list of [urllist], the file keeps its extension.
  expand_workview_item(root(FAVOURITES));
  EXPECT_EQ(labels(root(FAVOURITES)), (std::vector<std::string>{"Sites", "home.url"}));
}

// The button's check mark must follow the panel whichever way it changes: by the button itself, by
// the set command, or by closing the panel.
TEST_F(WorkViewTest, TheDirectoryButtonShowsAndHidesThePanel) {
  ASSERT_EQ(load_macro_file((platform::program_folder() / "SCRIVANE.PRO").string()), 0);
  toolbar_dir_button();
  EXPECT_TRUE(work_view.shown);
  EXPECT_TRUE(toolbar_button(1018)->checked);
  toolbar_dir_button();
  EXPECT_TRUE(work_view.exists);  // hidden, kept with its items
  EXPECT_FALSE(work_view.shown);
  EXPECT_FALSE(toolbar_button(1018)->checked);
  run("[set workview on]");
  EXPECT_TRUE(toolbar_button(1018)->checked);
  // Closing the panel asks a question, so its answer is queued beforehand.
  host.yes_no_answers.push_back(false);
  close_workview_panel();
  EXPECT_FALSE(toolbar_button(1018)->checked);
}

TEST_F(WorkViewTest, TheFirstCloseAsksOnce) {
  run("[set workview on]");
  // With yes as the answer, the setting is written as "0" and the panel is gone, not just hidden.
  host.yes_no_answers.push_back(true);
  close_workview_panel();
  EXPECT_EQ(main_ini_string("SET", "WorkView"), "0");
  EXPECT_FALSE(work_view.exists);
  // Questions and boxes are counted together, so a second close that asked in either form would
  // raise the sum.
  const std::size_t asked = host.questions.size() + host.boxes.size();
  run("[set workview on]");
  close_workview_panel();
  EXPECT_EQ(host.questions.size() + host.boxes.size(), asked);
}

}  // namespace
