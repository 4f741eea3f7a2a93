// User dialog boxes without a window: built by macros, answered by keys as
// a run without a window takes them (or by a script standing in for the
// user), and read back through the dialog variables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "editor/core/system_variables.h"
#include "editor/command/variables.h"
#include "editor/dialogs/user_dialogs.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"

namespace fs = std::filesystem;

namespace {

// A host whose user does what the test says while a dialog is shown.
class ScriptedHost : public HeadlessHost {
 public:
  std::function<void()> on_dialog;
  void run_user_dialog() override {
    if (!on_dialog) return HeadlessHost::run_user_dialog();
    ++user_dialogs_run;
    on_dialog();
  }
};

class UserDialogs : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    set_editor_host(&scripted);
    old_cwd_ = fs::current_path();
    work_ = fs::temp_directory_path() / ("scrivane_user_dialogs_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
    fs::current_path(work_);
    std::ofstream("t.txt") << "text\n";
    ASSERT_EQ(run("[e t.txt]"), 0);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(work_);
    EngineTest::TearDown();
  }
  void keys(const std::string& k) {
    for (char c : k) scripted.key_answers.push_back(static_cast<unsigned char>(c));
  }
  std::string text_var(const std::string& name) {
    SystemVariable* row = find_system_variable(name);
    EXPECT_NE(row, nullptr) << name;
    if (!row) return {};
    read_system_variable(*row);
    return row->text;
  }
  int number_var(const std::string& name) {
    SystemVariable* row = find_system_variable(name);
    EXPECT_NE(row, nullptr) << name;
    if (!row) return -999;
    read_system_variable(*row);
    return row->number;
  }
  int control_index(int kind, int id) {
    const auto& c = user_dialogs.current->controls;
    for (std::size_t i = 0; i < c.size(); ++i)
      if (c[i].kind == kind && c[i].id == id) return static_cast<int>(i);
    return -1;
  }
  ScriptedHost scripted;
  fs::path old_cwd_, work_;
};

const char* const FORMAT_DIALOG =
    "[dialogbox Format,-1,-1,120,70,0][checkbox Bold,-3,10,10][checkbox &Italic,4,10,24]"
    "[pushbutton OK,1,10,50,30,14][pushbutton Cancel,2,50,50,30,14][enddialog]";

TEST_F(UserDialogs, CheckBoxesKeepTheirStateAndEscLeavesTheVariables) {
  keys("\r");  // the first push button has the focus: OK
  ASSERT_EQ(run(FORMAT_DIALOG), 0);
  EXPECT_EQ(number_var("PushButton"), 1);
  EXPECT_EQ(number_var("CheckBox3"), 1);
  EXPECT_EQ(number_var("CheckBox4"), 0);

  // Shown again by its title: the control commands are passed over. The hot
  // key I flips Italic, Esc cancels: the variables stay.
  keys("i\x1b");
  ASSERT_EQ(run(FORMAT_DIALOG), 0);
  EXPECT_EQ(scripted.user_dialogs_run, 2);
  EXPECT_EQ(user_dialogs.current->controls.size(), 4u);
  EXPECT_EQ(number_var("PushButton"), 2);
  EXPECT_EQ(number_var("CheckBox4"), 0);

  // The cancelled flip is gone when it shows again; this time it counts.
  scripted.on_dialog = [&] {
    EXPECT_FALSE(control_checked(user_dialogs.current->controls[1]));
    user_dialog_clicked(1);
    user_dialog_key(DialogKey::Tab);   // from Italic to OK
    user_dialog_key(DialogKey::Enter);
  };
  ASSERT_EQ(run(FORMAT_DIALOG), 0);
  EXPECT_EQ(number_var("PushButton"), 1);
  EXPECT_EQ(number_var("CheckBox4"), 1);
  EXPECT_EQ(number_var("CheckBox3"), 1);

  // [resetdialog] forgets it: built anew, with its first state.
  scripted.on_dialog = nullptr;
  keys("\r");
  ASSERT_EQ(run(std::string("[resetdialog Format]") + FORMAT_DIALOG), 0);
  EXPECT_EQ(number_var("CheckBox4"), 0);
}

TEST_F(UserDialogs, RadioGroupsKeepSeparateSelections) {
  keys("y\r");
  ASSERT_EQ(run("[dialogbox Pick,-1,-1,150,90,0]"
                "[groupbox Size,1,5,5,60,50][radiobutton Small,-1,10,15][radiobutton &Large,2,10,30]"
                "[groupbox Colour,2,80,5,60,50][radiobutton Red,3,85,15][radiobutton Blue,-4,85,30]"
                "[radiobutton &Yellow,5,85,45][defpushbutton OK,1,10,70,30,14][enddialog]"),
            0);
  EXPECT_EQ(number_var("PushButton"), 1);
  EXPECT_EQ(number_var("RadioButton1"), 1);
  EXPECT_EQ(number_var("RadioButton2"), 5);
  // Group boxes set the group of what follows.
  EXPECT_EQ(user_dialogs.current->controls[control_index(DLG_RADIOBUTTON, 2)].group, 0);
  EXPECT_EQ(user_dialogs.current->controls[control_index(DLG_RADIOBUTTON, 5)].group, 1);

  scripted.on_dialog = [&] {
    // Arrows walk the radio buttons of one group and kind only.
    user_dialog_focused(control_index(DLG_RADIOBUTTON, 3));
    user_dialog_key(DialogKey::Down);
    EXPECT_EQ(user_dialogs.focus, control_index(DLG_RADIOBUTTON, 4));
    user_dialog_key(DialogKey::Down);
    user_dialog_key(DialogKey::Down);
    EXPECT_EQ(user_dialogs.focus, control_index(DLG_RADIOBUTTON, 3));  // wrapped
    // Tab leaves the group, skipping its other radio buttons.
    user_dialog_key(DialogKey::Tab);
    EXPECT_EQ(user_dialogs.focus, control_index(DLG_DEFPUSHBUTTON, 1));
    user_dialog_key(DialogKey::Letter, 'L');
    user_dialog_key(DialogKey::Enter);  // Large has the focus and no action: closes with 1
  };
  ASSERT_EQ(run("[dialogbox Pick,-1,-1,150,90,0][enddialog]"), 0);
  EXPECT_EQ(number_var("PushButton"), 1);
  EXPECT_EQ(number_var("RadioButton1"), 2);
  EXPECT_EQ(number_var("RadioButton2"), 5);
}

TEST_F(UserDialogs, EditFieldValuesComeBackAsDataByteForByte) {
  // The field starts with Name selected: typing replaces it.
  const std::string typed = "a]b[c\\n%Path\"[q]";
  keys(typed + "\r");
  ASSERT_EQ(run("[dialogbox Who,-1,-1,100,40,0][edittext Name|,1,5,5,80,12][edittext NULL,2,5,20,80,12][enddialog]"
                "[%v=%EditText1][%w=%EditText2]"),
            0);
  EXPECT_EQ(number_var("PushButton"), 1);
  EXPECT_EQ(text_var("EditText1"), typed);
  EXPECT_EQ(text_var("EditText2"), "NULL");  // left empty
  const UserVariable* v = find_user_variable("v");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->text, typed);
  // Nothing the user typed ran: the document is still open.
  EXPECT_NE(current_document, nullptr);

  // A field the user empties gives NULL.
  keys(std::string(40, '\b') + "\r");
  ASSERT_EQ(run("[dialogbox Who,-1,-1,100,40,0][enddialog]"), 0);
  EXPECT_EQ(text_var("EditText1"), "NULL");
}

TEST_F(UserDialogs, ListsFromFilesWithSingleAndMultipleSelection) {
  std::ofstream("fruit.lst") << "pear\r\napple\r\nplum\r\nfig\r\n";
  scripted.on_dialog = [&] {
    const int multi = control_index(DLG_LISTBOX, 7);
    const int sorted = control_index(DLG_LISTBOX, 3);
    EXPECT_EQ(user_dialogs.current->controls[sorted].items,
              (std::vector<std::string>{"apple", "fig", "pear", "plum"}));
    user_dialog_selection_changed(multi, {0, 2, 3});
    user_dialog_key(DialogKey::Enter);  // the focus is on the combo box: closes with 1
  };
  // A multiple selection fills %ListBox1.. in order; the lists after it
  // write their own slots.
  ASSERT_EQ(run("[dialogbox Lists,-1,-1,200,100,0][listbox fruit.lst,7,80,5,60,60,M][listbox fruit.lst,3,5,5,60,60,S]"
                "[combobox fruit.lst,9,150,5,40,60][dlg.setcursel 9,S,plum][enddialog]"),
            0);
  EXPECT_EQ(number_var("PushButton"), 1);
  EXPECT_EQ(text_var("ListBox3"), "apple");  // the first item starts selected
  EXPECT_EQ(number_var("ListBoxNdx3"), 1);
  EXPECT_EQ(number_var("ListBoxCnt7"), 3);
  EXPECT_EQ(text_var("ListBox1"), "pear");
  EXPECT_EQ(text_var("ListBox[2]"), "plum");
  EXPECT_EQ(number_var("ListBoxNdx1"), 0);
  EXPECT_EQ(number_var("ListBoxNdx2"), 2);
  EXPECT_EQ(text_var("ListBox9"), "plum");
  EXPECT_EQ(number_var("ListBoxNdx9"), 3);

  // "M*" starts with all selected; a missing list file is said and leaves
  // the box empty.
  scripted.on_dialog = [&] { user_dialog_key(DialogKey::Escape); };
  ASSERT_EQ(run("[dialogbox More,-1,-1,200,100,0][listbox fruit.lst,4,5,5,60,60,M*][listbox none.lst,5,80,5,60,60]"
                "[enddialog]"),
            0);
  EXPECT_EQ(user_dialogs.current->controls[0].selected, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(user_dialogs.current->controls[1].items.empty());
  ASSERT_FALSE(scripted.boxes.empty());
  EXPECT_NE(scripted.boxes.back().find(platform::utf8_to_big5("找不到 ListBox 指定的檔案")), std::string::npos);

  // A new start of the engine forgets the lists' results, also when the
  // dialog after them was cancelled and wrote none.
  init_user_dialogs();
  EXPECT_EQ(text_var("ListBox1"), "");
  EXPECT_EQ(number_var("ListBoxNdx9"), 0);
  EXPECT_EQ(number_var("ListBoxCnt7"), 0);
}

TEST_F(UserDialogs, FolderListEntersFoldersAndChoosesFiles) {
  fs::create_directories("sub/deeper");
  std::ofstream("a.txt") << "";
  std::ofstream("B.TXT") << "";
  std::ofstream("c.doc") << "";
  std::ofstream("sub/inner.txt") << "";
  scripted.on_dialog = [&] {
    const DialogControl& c = user_dialogs.current->controls[0];
    EXPECT_EQ(c.items, (std::vector<std::string>{"[..]", "[sub]", "a.txt", "B.TXT", "t.txt"}));
    user_dialog_double_clicked(0, 1);  // [sub]
    EXPECT_TRUE(user_dialogs.open);
    EXPECT_EQ(user_dialogs.current->controls[0].items,
              (std::vector<std::string>{"[..]", "[deeper]", "inner.txt"}));
    user_dialog_double_clicked(0, 2);
  };
  ASSERT_EQ(run("[dialogbox Open,-1,-1,120,100,0][listbox <*.txt,1,5,5,100,80][enddialog]"), 0);
  EXPECT_EQ(number_var("PushButton"), 1);
  EXPECT_EQ(text_var("ListBox1"), "inner.txt");
  EXPECT_EQ(fs::current_path().filename(), "sub");
  fs::current_path(work_);
}

TEST_F(UserDialogs, ActionsRunAsWrittenAndTheDialogStaysOpen) {
  // The action's references are read when it runs, not when it is made.
  scripted.on_dialog = [&] {
    user_dialog_focused(0);
    user_dialog_typed_byte('x');
    user_dialog_typed_byte('y');
    user_dialog_clicked(1);  // Copy: its action runs, the dialog stays
    EXPECT_TRUE(user_dialogs.open);
    user_dialog_clicked(2);  // Close: no action, closes with its id
  };
  ASSERT_EQ(run("[%got='none'][dialogbox Act,-1,-1,120,60,0][edittext NULL,1,5,5,80,12]"
                "[pushbutton &Copy,5,5,30,40,14,[dlg.gettext EDITTEXT,1][%got=%String][dlg.settext PUSHBUTTON,5,Done]]"
                "[pushbutton Close,6,60,30,40,14][enddialog]"),
            0);
  EXPECT_EQ(number_var("PushButton"), 6);
  EXPECT_EQ(find_user_variable("got")->text, "xy");
  EXPECT_EQ(user_dialogs.current->controls[1].text, "Done");
  // [dlg.gettext] drops the "&" marks; no such control gives NULL.
  ASSERT_EQ(run("[dlg.settext PUSHBUTTON,6,&Save && Go][dlg.gettext PUSHBUTTON,6][%a=%String]"
                "[dlg.gettext PUSHBUTTON,99][%b=%String]"),
            0);
  EXPECT_EQ(find_user_variable("a")->text, "Save & Go");
  EXPECT_EQ(find_user_variable("b")->text, "NULL");
  ASSERT_EQ(run("[dlg.settext CHECKBOX,1,x]"), 0);
  EXPECT_NE(scripted.boxes.back().find(platform::utf8_to_big5("setdlgtext 找不到指定的項目")), std::string::npos);
}

TEST_F(UserDialogs, TimeOutsKeysThatCancelAndTheCloseBox) {
  // A dialog with a time-out: its end closes it with 2.
  scripted.on_dialog = [&] {
    EXPECT_TRUE(user_dialogs.timeout_running);
    user_dialog_timed_out();
  };
  ASSERT_EQ(run("[dialogbox Ask,-1,-1,100,50,3000][ltext Go on?,5,5,0,0][pushbutton Yes,1,5,25,30,14][enddialog]"), 0);
  EXPECT_EQ(number_var("PushButton"), 2);
  // Any other key cancels it and goes on to the editor.
  scripted.on_dialog = [&] {
    const DialogKeyResult r = user_dialog_key(DialogKey::Other);
    EXPECT_TRUE(r.used);
    EXPECT_TRUE(r.forward);
  };
  ASSERT_EQ(run("[dialogbox Ask,-1,-1,100,50,3000][enddialog]"), 0);
  EXPECT_EQ(number_var("PushButton"), 2);
  // The close box destroys it: the next [dialogbox] of that title builds anew.
  scripted.on_dialog = [&] { user_dialog_close_box(); };
  ASSERT_EQ(run("[dialogbox Ask,-1,-1,100,50,3000][enddialog]"), 0);
  EXPECT_EQ(number_var("PushButton"), 2);
  EXPECT_EQ(user_dialogs.current, nullptr);
  // Without a window nothing waits: keys run out, the dialog is cancelled.
  scripted.on_dialog = nullptr;
  ASSERT_EQ(run("[dialogbox Plain,-1,-1,100,50,0][pushbutton OK,1,5,5,30,14][enddialog]"), 0);
  EXPECT_EQ(number_var("PushButton"), 2);
}

TEST_F(UserDialogs, LimitsRefusalsAndResetNext) {
  keys("\x1b");
  ASSERT_EQ(run("[dialogbox Lim,-1,-1,100,50,0][edittext a,9,5,5,30,12][groupbox g,33,5,5,30,30]"
                "[pushbutton OK,1,5,30,30,14][enddialog]"),
            0);
  EXPECT_EQ(user_dialogs.current->controls.size(), 1u);
  ASSERT_GE(scripted.boxes.size(), 2u);
  EXPECT_NE(scripted.boxes[0].find(platform::utf8_to_big5("EditBox編號超過8個")), std::string::npos);
  EXPECT_NE(scripted.boxes[1].find(platform::utf8_to_big5("GroupBox編號超過32個")), std::string::npos);

  // Shown again, a control under [dlg.resetnext] replaces its namesake.
  scripted.on_dialog = [&] {
    EXPECT_EQ(user_dialogs.current->controls.size(), 1u);
    EXPECT_EQ(user_dialogs.current->controls[0].text, "Fine");
    // A [dialogbox] from an action while the dialog runs is refused.
    user_dialog_key(DialogKey::Escape);
  };
  ASSERT_EQ(run("[dialogbox Lim,-1,-1,100,50,0][pushbutton Ignored,7,5,5,30,14][dlg.resetnext]"
                "[pushbutton Fine,1,5,30,30,14][enddialog]"),
            0);
  scripted.on_dialog = [&] {
    user_dialog_clicked(0);
    EXPECT_TRUE(user_dialogs.refused);
    EXPECT_EQ(scripted.user_dialogs_run, 3);
    user_dialog_key(DialogKey::Escape);
  };
  ASSERT_EQ(run("[dialogbox Nest,-1,-1,100,50,0]"
                "[pushbutton Again,1,5,5,30,14,[dialogbox Other,-1,-1,50,50,0][pushbutton X,1,1,1,9,9][enddialog]]"
                "[enddialog]"),
            0);
}

TEST_F(UserDialogs, AnUnfinishedBuildDoesNotBlockTheNextDialog) {
  EXPECT_NE(run("[dialogbox Broken,-1,-1,100,50,0][pushbutton OK,1,5,5,30,14][no such command]"), 0);
  keys("\r");
  ASSERT_EQ(run("[dialogbox Fine,-1,-1,100,50,0][pushbutton OK,1,5,5,30,14][enddialog]"), 0);
  EXPECT_EQ(number_var("PushButton"), 1);
  // The unfinished one is built anew next time.
  keys("\r");
  ASSERT_EQ(run("[dialogbox Broken,-1,-1,100,50,0][pushbutton Go,4,5,5,30,14][enddialog]"), 0);
  EXPECT_EQ(number_var("PushButton"), 4);
}

TEST(DialogVariableIndex, BracketsDigitsOrOne) {
  EXPECT_EQ(dialog_variable_index("ListBox[120]", 7), 120);
  EXPECT_EQ(dialog_variable_index("CheckBox7", 8), 7);
  EXPECT_EQ(dialog_variable_index("CheckBox12", 8), 12);
  EXPECT_EQ(dialog_variable_index("CheckBox", 8), 1);
  EXPECT_EQ(dialog_variable_index("Strings", 7), 1);
}

}  // namespace
