// Proofreading a document with the checker library and the dictionaries of
// the build: the marks a run makes, how they follow edits, the suggestion
// menu, the progress window, the log, the settings and the word lists.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/command/macro_files.h"
#include "editor/core/messages.h"
#include "editor/command/variables.h"
#include "editor/document/margins.h"
#include "editor/document/marks.h"
#include "editor/document/proof_marks.h"
#include "editor/menus/toolbar.h"
#include "editor/proof/proof_commands.h"
#include "editor/proof/proof_dialogs.h"
#include "editor/proof/speller_binding.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/text_windows.h"
#include "editor/shell/window_display.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

// Columns and lengths in these tests count Big5 bytes, two for a Chinese character, so a word
// after 大家 starts at column 4, not 2.
std::string big5_of(const std::string& utf8) { return platform::utf8_to_big5(utf8); }

// A file that is missing or empty gives "", so a comparison with the expected bytes fails without
// a separate check that the file exists.
std::string read_whole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The parent folders are made first because an ofstream does not make them. The temporary stream
// closes at the end of its statement, so the bytes are in the file before the next command reads
// it.
void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

using Places = std::vector<std::pair<int, int>>;

// The shown (Chinese) marks as (line, column), 0-based.
Places chinese_marks() {
  Places out;
  // The stored order is kept, so comparing with a Places list checks the order of the marks as
  // well as their positions.
  for (const ProofMark& p : proof_state.marks)
    if (p.kind == PROOF_CHINESE) out.emplace_back(p.line, p.column);
  return out;
}

// Two wrong words of the correction list: 再接再勵 at (1, 4), 一股作氣 at (1, 14).
const std::vector<std::string> kTypos = {big5_of("今天天氣很好。"), big5_of("大家再接再勵，一股作氣完成工作。")};

// Gives each test an empty home folder, where the settings, word lists and log that it writes or
// expects are found. Tests mostly drive the editor with run() and then read proof_state, host or
// the files.
class Proofreading : public EngineTest {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run side by side out of each other's folders; the
    // removal below clears what an earlier process with the same id left behind.
    work_ = fs::temp_directory_path() / ("scrivane_proof_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    home_ = work_ / "home";
    fs::create_directories(home_);
    const char* home = std::getenv("SCRIVANE_HOME");
    // Copied to a string because the pointer from getenv may not outlive the setenv that follows.
    old_home_ = home ? home : "";
    ::setenv("SCRIVANE_HOME", home_.c_str(), 1);
    // Comes after SCRIVANE_HOME is set, so whatever the engine looks up from here on finds the
    // test's home and not the user's.
    EngineTest::SetUp();
  }
  void TearDown() override {
    // The engine is taken down while SCRIVANE_HOME still names the test's folder, and the folder
    // is removed only after that.
    EngineTest::TearDown();
    ::setenv("SCRIVANE_HOME", old_home_.c_str(), 1);
    fs::remove_all(work_);
  }
  Document* typos() { return open_document_lines("typos.txt", kTypos); }
  // Replaces the whole file, so settings of an earlier call are gone unless repeated. A checker
  // that is already loaded does not notice; call unload_speller() before the next run.
  void settings(const std::string& lines) { write(home_ / "ZEPHLINT" / "ZEPHLINT.INI", "[SET]\n" + lines); }
  // Lets a macro copy the variable into the user variable v, then finds v in the linked list. The
  // value is thus what a macro would see, and reading can have effects: %Sugest moves the cursor
  // to the start of the mark. Gives "" when there is no v.
  std::string variable(const std::string& name) {
    run("[%v=\"%" + name + "\"]");
    UserVariable* v = user_variables;
    while (v && v->name != "v") v = v->next;
    return v ? v->text : "";
  }
  fs::path work_, home_;
  std::string old_home_;
};

TEST_F(Proofreading, JoinedTextPutsABlankBeforeAWordThatContinuesALine) {
  open_document_lines("j.txt", {big5_of("中文"), "abc  ", "", "   ", big5_of("中") + "x"});
  const ProofText proof = build_proof_text(0, 4);
  EXPECT_EQ(proof.text, big5_of("中文") + " abc" + big5_of("中") + "x");
  // Running ends in the joined text: 中文 ends at 4; a blank and abc end at 8, negative because a
  // blank was put in; the empty and the blank line add nothing and stay at 8; 中x adds three bytes,
  // 11. The trailing blanks of abc are not in the text.
  EXPECT_EQ(proof.line_ends, (std::vector<std::int32_t>{4, -8, 8, 8, 11}));
}

TEST_F(Proofreading, ARunMarksTheTyposAtTheirLinesAndColumns) {
  Document* doc = typos();
  // Margins are set both in the document and in the live state, so that the run has something to
  // switch off and, at the second toggle, to restore.
  doc->margins_on = 1;
  margin_state.on = 1;
  ASSERT_EQ(run("[proof.toggle]"), 0);
  // 大家 fills bytes 0 to 3, the first word 4 to 11 and the full-width comma 12 and 13, so the
  // second word starts at 14.
  EXPECT_EQ(chinese_marks(), (Places{{1, 4}, {1, 14}}));
  EXPECT_EQ(proof_state.marks[0].length, 8);
  EXPECT_EQ(variable("InProofer"), "1");
  EXPECT_EQ(margin_state.on, 0);  // margins are off while proofing
  // The button's checked state is read after this call, here and again once proofing is off.
  set_toolbar_buttons_enabled(1);
  EXPECT_TRUE(toolbar_button(1022)->checked);
  // The progress window came and went, ending at 100.
  EXPECT_EQ(host.progress_caption, big5_of("「Quorvel」中文校對系統"));
  ASSERT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress.back(), 100);
  EXPECT_FALSE(host.progress_open);
  EXPECT_TRUE(host.boxes.empty());
  // Off again: no marks, margins back.
  ASSERT_EQ(run("[proof.toggle]"), 0);
  EXPECT_TRUE(proof_state.marks.empty());
  EXPECT_EQ(variable("InProofer"), "0");
  EXPECT_EQ(margin_state.on, 1);
  set_toolbar_buttons_enabled(1);
  EXPECT_FALSE(toolbar_button(1022)->checked);
}

TEST_F(Proofreading, MarksMoveWithTheTextAndGoWithIt) {
  typos();
  ASSERT_EQ(run("[proof.toggle]"), 0);
  // Two bytes typed at the start of the line move both marks by two, 4 to 6 and 14 to 16.
  ASSERT_EQ(run("[line 2][begin line]'xx'"), 0);  // typed before both words
  EXPECT_EQ(chinese_marks(), (Places{{1, 6}, {1, 16}}));
  ASSERT_EQ(run("[top][insert line]"), 0);  // a line above them
  EXPECT_EQ(chinese_marks(), (Places{{2, 6}, {2, 16}}));
  ASSERT_EQ(run("[undo]"), 0);
  EXPECT_EQ(chinese_marks(), (Places{{1, 6}, {1, 16}}));
  // Commands count columns from 1 and marks from 0: column 7 is byte 6, where the first word now
  // starts. Losing a character drops that mark, and the second moves back two bytes, 16 to 14.
  ASSERT_EQ(run("[line 2][column 7][delete char]"), 0);  // the first word's first character
  EXPECT_EQ(chinese_marks(), (Places{{1, 14}}));
  ASSERT_EQ(run("[line 2][column 15][split]"), 0);
  EXPECT_EQ(chinese_marks(), (Places{{2, 0}}));
  ASSERT_EQ(run("[up][join]"), 0);
  EXPECT_EQ(chinese_marks(), (Places{{1, 14}}));
  ASSERT_EQ(run("[line 2][delete line]"), 0);
  EXPECT_TRUE(chinese_marks().empty());
}

// An undo of a line edit puts the marks back with the text, and a redo
// does the edit again with its marks.
TEST_F(Proofreading, MarksComeBackWithTheTextAnUndoPutsBack) {
  const std::string wrong = big5_of("大家再接再勵，一股作氣完成工作。");
  open_document_lines("three.txt", {wrong, wrong, big5_of("今天天氣很好。"), wrong});
  ASSERT_EQ(run("[proof.toggle]"), 0);
  // The marks every edit below starts from. Each pass ends with an undo, so the edits do not build
  // on each other.
  const Places all = chinese_marks();
  ASSERT_EQ(all, (Places{{0, 4}, {0, 14}, {1, 4}, {1, 14}, {3, 4}, {3, 14}}));
  const char* edits[] = {
      "[line 1][join]",              // the next line's marks onto this one
      "[line 2][column 15][split]",  // the second word to a new line
      "[line 2][column 10][split]",  // inside the first word: it goes
      "[line 2][delete line]",
      "[line 1][mark line][line 2][mark line][delete mark][unmark]",
      "[line 4][column 5]'x'",       // inside the first word: it goes
      "[line 4][column 5][erase end line]",
  };
  for (const char* edit : edits) {
    ASSERT_EQ(run(edit), 0) << edit;
    const Places after = chinese_marks();
    // Makes sure the edit did change the marks; otherwise the comparisons after undo and redo
    // would prove nothing.
    EXPECT_NE(after, all) << edit;
    ASSERT_EQ(run("[undo]"), 0) << edit;
    EXPECT_EQ(chinese_marks(), all) << edit;
    ASSERT_EQ(run("[redo]"), 0) << edit;
    EXPECT_EQ(chinese_marks(), after) << edit;
    ASSERT_EQ(run("[undo]"), 0) << edit;
    EXPECT_EQ(chinese_marks(), all) << edit;
  }
}

TEST_F(Proofreading, BlockEditsAndReplacesKeepTheMarksOnTheirWords) {
  typos();
  ASSERT_EQ(run("[proof.toggle]"), 0);
  // The block 大家 deleted: both words move left with the text.
  ASSERT_EQ(run("[line 2][column 1][mark block][column 4][mark block][delete mark]"), 0);
  // Columns 1 to 4 are the four bytes of 大家, so 4 becomes 0 and 14 becomes 10.
  EXPECT_EQ(chinese_marks(), (Places{{1, 0}, {1, 10}}));
  ASSERT_EQ(run("[undo]"), 0);
  EXPECT_EQ(chinese_marks(), (Places{{1, 4}, {1, 14}}));
  // A replace before the second word moves it; one over the first word drops it.
  ASSERT_EQ(run("[top][c/" + big5_of("大家") + "/" + big5_of("我們大家") + "/]"), 0);
  // The replacement is two characters longer, so both marks move by four bytes.
  EXPECT_EQ(chinese_marks(), (Places{{1, 8}, {1, 18}}));
  // The wrong and the right word are equally long, so the second mark stays at 18 and only the
  // loss of the first shows.
  ASSERT_EQ(run("[top][c/" + big5_of("再接再勵") + "/" + big5_of("再接再厲") + "/]"), 0);
  EXPECT_EQ(chinese_marks(), (Places{{1, 18}}));
}

TEST_F(Proofreading, NextStopVisitsTheShownMarksInOrder) {
  // 今天 takes bytes 0 to 3 and 123 bytes 4 to 6, so the wrong word starts at 7. A stop at 4 would
  // mean the hidden number mark was visited.
  open_document_lines("n.txt", {big5_of("今天") + "123" + big5_of("再接再勵。"), big5_of("一股作氣")});
  ASSERT_EQ(run("[proof.toggle]"), 0);
  ASSERT_EQ(run("[top][begin line][proof.nextstop]"), 0);
  // The number is marked but not shown (DIGIT is off by default).
  EXPECT_EQ(current_document->current_line, 0);
  EXPECT_EQ(current_document->cursor_column, 7);
  ASSERT_EQ(run("[proof.nextstop]"), 0);
  EXPECT_EQ(current_document->current_line, 1);
  EXPECT_EQ(current_document->cursor_column, 0);
  ASSERT_EQ(run("[proof.nextstop]"), 0);  // past the last one: the cursor stays
  EXPECT_EQ(current_document->current_line, 1);
  EXPECT_EQ(current_document->cursor_column, 0);
  bool number_marked = false;
  // Looks in proof_state itself, since chinese_marks() leaves out marks of other kinds.
  for (const ProofMark& p : proof_state.marks) number_marked |= p.kind == PROOF_NUMBER && p.column == 4;
  EXPECT_TRUE(number_marked);
}

TEST_F(Proofreading, TheSuggestionMenuReplacesTheWrongWord) {
  ASSERT_EQ(load_macro_file((platform::program_folder() / "SCRIVANE.PRO").string()), 0);
  typos();
  ASSERT_EQ(run("[proof.toggle][line 2][column 1]"), 0);
  EXPECT_EQ(variable("Sugest"), "NULL");  // away from a mark
  // Column 7 is byte 6, inside the word that covers 4 to 11, so the lookup has to work from the
  // middle of a mark too.
  ASSERT_EQ(run("[column 7]"), 0);
  EXPECT_EQ(variable("Sugest"), big5_of("再接再厲"));
  EXPECT_EQ(current_document->cursor_column, 4);  // at the mark's start
  // The answer is queued before the menu opens; 0 takes the first entry.
  host.popup_answers.push_back(0);
  ASSERT_EQ(run("[proof.sugestmenu]"), 0);
  ASSERT_EQ(host.popups.size(), 1u);
  EXPECT_EQ(host.popups[0], std::vector<std::string>{big5_of("再接再厲")});
  EXPECT_EQ(document_text(current_document)[1], big5_of("大家再接再厲，一股作氣完成工作。"));
  // Old and new word are both eight bytes, so the remaining mark keeps its column.
  EXPECT_EQ(chinese_marks(), (Places{{1, 14}}));
}

TEST_F(Proofreading, ALineMarkLimitsTheRunAndGoes) {
  open_document_lines("m.txt", {big5_of("再接再勵"), big5_of("一股作氣"), big5_of("按步就班")});
  ASSERT_EQ(run("[line 2][mark line][proof.toggle]"), 0);
  // All three lines hold a wrong word, but only the marked line is checked, and its mark carries
  // the line number in the document, not in the checked part.
  EXPECT_EQ(chinese_marks(), (Places{{1, 0}}));
  EXPECT_EQ(current_mark->type, NO_MARK);
}

TEST_F(Proofreading, ASecondDocumentTakesProofingOver) {
  Document* first = typos();
  first->margins_on = 1;
  margin_state.on = 1;
  ASSERT_EQ(run("[proof.toggle]"), 0);
  Document* second = open_document_lines("second.txt", {big5_of("按步就班")});
  // Proofing is still on for the first document, yet this toggle does not switch it off: it moves
  // to the current one, and the first document's marks go.
  ASSERT_EQ(run("[proof.toggle]"), 0);
  EXPECT_EQ(proof_state.document, second);
  EXPECT_EQ(chinese_marks(), (Places{{0, 0}}));
  EXPECT_EQ(first->margins_on, 1);  // the first document has its margins back
}

TEST_F(Proofreading, CancellingTheProgressWindowKeepsTheMarksFoundSoFar) {
  std::vector<std::string> lines;
  for (int i = 0; i < 6000; ++i) lines.push_back(kTypos[1]);  // about 200 KB
  open_document_lines("big.txt", lines);
  // The progress window reports a cancel once it reaches 20, hence the bounds on the last value
  // below. The text is long enough for the check to be in several pieces.
  host.cancel_progress_at = 20;
  ASSERT_EQ(run("[proof.toggle]"), 0);
  // The check stopped after its first piece; what it found is shown.
  ASSERT_FALSE(host.progress.empty());
  EXPECT_GE(host.progress.back(), 20);
  EXPECT_LT(host.progress.back(), 100);
  // A cancelled run still counts as proofing, so the next toggle would switch it off.
  EXPECT_EQ(variable("InProofer"), "1");
  ASSERT_FALSE(proof_state.marks.empty());
  EXPECT_EQ(proof_state.marks[0].line, 0);
  EXPECT_FALSE(host.progress_open);
}

TEST_F(Proofreading, TheLogListsEveryFlaggedWord) {
  settings("LOG=1\nLOGFILE=proof.log\n");
  typos();
  ASSERT_EQ(run("[proof.toggle]"), 0);
  EXPECT_EQ(read_whole(home_ / "ZEPHLINT" / "proof.log"),
            "Line=00002  Col=005  Content=" + big5_of("再接再勵") + "\nLine=00002  Col=015  Content=" + big5_of("一股作氣") + "\n");
  settings("LOG=1\nLOGFILE=" + (work_ / "no" / "such" / "x.log").string() + "\n");
  ASSERT_EQ(run("[proof.toggle]"), 0);  // off
  unload_speller();                     // the settings are read at the next load
  ASSERT_EQ(run("[proof.toggle]"), 0);
  // A log that cannot be opened stops the run: proofing stays off and one box tells why.
  EXPECT_EQ(variable("InProofer"), "0");
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(big5_of("開啟錯誤")), std::string::npos);
}

TEST_F(Proofreading, AWarningIsShownAfterItsOwnRunOnly) {
  // A malformed line of the user's correction list warns at the first run.
  write(home_ / "ZEPHLINT" / "SUGEST.DIC",
        big5_of("再接再勵,再接再厲") + "\n" + big5_of("壞") + "\n" + big5_of("一股作氣,一鼓作氣") + "\n");
  typos();
  ASSERT_EQ(run("[proof.toggle]"), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(big5_of("建議詞詞庫中格式有錯，請更正。")), std::string::npos);
  // The malformed line does not stop the run; both words are still marked.
  EXPECT_EQ(chinese_marks().size(), 2u);
  // Off and on again without unloading the checker, so a second run is made and the warning must
  // not return with it.
  ASSERT_EQ(run("[proof.toggle][proof.toggle]"), 0);
  EXPECT_EQ(host.boxes.size(), 1u);
}

TEST_F(Proofreading, AddWordWritesTheSelectedListOnce) {
  typos();
  // No list chosen: the question is answered No.
  ASSERT_EQ(run("[proof.addword " + big5_of("測試詞彙") + "]"), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], big5_of("分類詞庫") + "|" + big5_of("沒有選擇分類詞庫，是否要設定？"));
  settings("SELECTDIC=mine\n");
  // Drops the loaded checker so that the next command picks up SELECTDIC.
  unload_speller();
  const fs::path list = home_ / "ZEPHLINT" / "mine.DIC";
  ASSERT_EQ(run("[proof.addword " + big5_of("測試詞彙") + "]"), 0);
  EXPECT_EQ(read_whole(list), big5_of("測試詞彙") + "\n");
  EXPECT_EQ(host.message_line, big5_of("已建入"));
  // The second time the checker knows it (the list is read again).
  ASSERT_EQ(run("[proof.addword " + big5_of("測試詞彙") + "]"), 0);
  EXPECT_EQ(host.message_line, big5_of("這個詞原來就在詞庫中了"));
  EXPECT_EQ(host.sounds.back(), "OHOH.WAV");
  // One case on the wrong side of each limit: a single Chinese character, 32 bytes where 31 are
  // allowed, and a word that is only a blank.
  const struct {
    std::string word;
    const char* box;
  } refused[] = {
      {big5_of("中"), "中文字詞至少必須兩個字"},
      {std::string(32, 'w'), "字詞太長，最多 31 個位元組"},
      {"\" \"", "請先標示要建入的字詞"},
  };
  for (const auto& r : refused) {
    // Emptied for each word, so the one box counted below belongs to this refusal.
    host.boxes.clear();
    ASSERT_EQ(run("[proof.addword " + r.word + "]"), 0);
    ASSERT_EQ(host.boxes.size(), 1u) << r.word;
    EXPECT_NE(host.boxes[0].find(big5_of(r.box)), std::string::npos) << r.word;
  }
  // A marked word of the text; a one-letter English word goes to the look-up.
  ASSERT_EQ(run("[line 2][column 13][mark block][column 18][mark block][proof.addword]"), 0);
  // Columns 13 to 18 are bytes 12 to 17, the comma and the first two characters of the second
  // word: a marked block is taken as it stands, punctuation included. 測試詞彙 still appears once
  // although it was added twice.
  EXPECT_EQ(read_whole(list), big5_of("測試詞彙") + "\n" + big5_of("，一股") + "\n");
  EXPECT_EQ(current_mark->type, NO_MARK);
}

TEST_F(Proofreading, WordLengthComesFromTheDictionary) {
  open_document_lines("w.txt", {big5_of("大家完成工作")});
  ASSERT_EQ(run("[column 5]"), 0);
  EXPECT_EQ(variable("WordLen"), "4");  // 完成
  // Column 7 is the second character of 完成. The mark must reach back to the word's start: bytes 4
  // to 7, both ends included.
  ASSERT_EQ(run("[column 7][mark word]"), 0);
  EXPECT_EQ(current_mark->left_column, 4);
  EXPECT_EQ(current_mark->right_column, 7);
}

TEST_F(Proofreading, ProofColourAndPainting) {
  // The cells and window records have to exist before redraw_window() can paint and cell_address()
  // can be read; the cells are freed at the end of the test.
  ensure_cell_screen();
  init_window_records();
  typos();
  ASSERT_EQ(run("[proof.toggle]"), 0);
  redraw_window();
  // The second byte of a cell is its colour. The word covers columns 4 to 11, so both ends are
  // checked, and then column 12, which must have the normal text colour.
  EXPECT_EQ(cell_address(1, 4)[1], 0x4F);
  EXPECT_EQ(cell_address(1, 11)[1], 0x4F);
  EXPECT_EQ(cell_address(1, 12)[1], color_items[0] & 0xFF);
  ASSERT_EQ(run("[set proofcolor chinese brown+ blue]"), 0);
  redraw_window();
  // Foreground plus 16 times background: brown+ is 14 and blue 1, giving 30.
  EXPECT_EQ(cell_address(1, 4)[1], 14 + 16 * 1);
  EXPECT_EQ(run("[set proofcolor chinese red]"), ERR_BAD_COMMAND);
  EXPECT_NE(std::string(message_file_text(ERR_BAD_COMMAND)).find("[set spellcolor]"), std::string::npos);
  free_work_cells();
}

TEST_F(Proofreading, TheSettingsDialogKeepsListsAndFlags) {
  load_speller();
  SpellSetupModel m = open_spell_setup();
  // The entry for no list is itself in the lists, so a fresh setup has one entry and, with 法律
  // added, two.
  EXPECT_EQ(m.lists, std::vector<std::string>{no_list_name()});
  EXPECT_EQ(m.selected, no_list_name());
  EXPECT_FALSE(spell_setup_add_list(m, "a/b"));
  EXPECT_TRUE(spell_setup_add_list(m, big5_of("法律")));
  EXPECT_TRUE(fs::exists(home_ / "ZEPHLINT" / platform::name_to_system(big5_of("法律") + ".DIC")));
  EXPECT_FALSE(spell_setup_add_list(m, big5_of("法")));  // begins an existing name
  EXPECT_NE(host.boxes.back().find(big5_of("已經存在")), std::string::npos);
  m.chinese = m.english = m.digit = false;
  m.log = true;
  m.log_file = "run.log";
  spell_setup_confirm(m);
  const std::string ini = (home_ / "ZEPHLINT" / "ZEPHLINT.INI").string();
  EXPECT_EQ(platform::get_profile_string("SET", "SELECTDIC", "", ini), big5_of("法律"));
  EXPECT_EQ(platform::get_profile_string("SET", "CHINESE", "", ini), "1");  // none checked: Chinese on
  EXPECT_EQ(platform::get_profile_string("SET", "LOG", "", ini), "1");
  // Nothing here sets m.selected: adding the list selected it, and the confirm stored that choice.
  EXPECT_EQ(selected_user_list(), (home_ / "ZEPHLINT" / platform::name_to_system(big5_of("法律") + ".DIC")).string());
  // Deleting the last list selects the one before it.
  m = open_spell_setup();
  ASSERT_EQ(m.lists.size(), 2u);
  // Deleting asks first, so the yes must be queued before the call.
  host.yes_no_answers.push_back(true);
  EXPECT_TRUE(spell_setup_delete_list(m));
  EXPECT_EQ(m.selected, no_list_name());
  EXPECT_FALSE(fs::exists(home_ / "ZEPHLINT" / platform::name_to_system(big5_of("法律") + ".DIC")));
  // A name with a path in it that is not among the lists is turned down.
  m.selected = "../x";
  EXPECT_FALSE(spell_setup_delete_list(m));
}

TEST_F(Proofreading, ACorrectionAddedIsFoundAfterTheNextLoad) {
  typos();
  // Refused because the wrong word already has an entry, even though the correction offered is a
  // proper one.
  EXPECT_FALSE(add_suggestion_pair(big5_of("再接再勵"), big5_of("再接再厲")));
  EXPECT_NE(host.boxes.back().find(big5_of("原詞已在建議詞詞庫中了")), std::string::npos);
  EXPECT_FALSE(add_suggestion_pair("abc", big5_of("正確")));
  EXPECT_FALSE(add_suggestion_pair(big5_of("有 空白"), big5_of("正確")));
  EXPECT_NE(host.boxes.back().find(big5_of("不能有空白，必須是中文")), std::string::npos);
  EXPECT_TRUE(add_suggestion_pair(big5_of("今天天氣"), big5_of("今日天氣")));
  EXPECT_EQ(host.message_line, big5_of("已建入"));
  // The added pair takes part only once the lists are loaded again. 今天天氣 opens the first line,
  // which gives the new mark at (0, 0).
  unload_speller();
  ASSERT_EQ(run("[proof.toggle]"), 0);
  EXPECT_EQ(chinese_marks(), (Places{{0, 0}, {1, 4}, {1, 14}}));
}

}  // namespace
