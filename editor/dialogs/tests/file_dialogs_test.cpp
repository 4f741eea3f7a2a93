// The file dialogs: the filter text and the save offer, what the dialog is
// asked to show, and what the answer sets and remembers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "editor/core/system_variables.h"
#include "editor/dialogs/file_dialogs.h"
#include "editor/search/search_state.h"
#include "editor/links/document_commands.h"
#include "editor/links/main_ini.h"
#include "editor/tests/engine_fixture.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

// The literals here are UTF-8, while the engine's text is Big5.
std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

TEST(FileFilter, RowsAndDefaultExtension) {
  // Four fields make two rows of name and pattern; the closing "|" ends the last row and does not
  // start an empty third.
  const auto rows = parse_file_filter(b5("全部檔案(*.*)|*.*|純文字檔(*.TXT)|*.TXT|"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].first, b5("純文字檔(*.TXT)"));
  EXPECT_EQ(rows[1].second, "*.TXT");
  // A pattern of *.* names no extension, so TXT stands in; one that is too long gives an empty
  // string instead.
  EXPECT_EQ(filter_default_extension(b5("全部檔案(*.*)|*.*|")), "TXT");
  EXPECT_EQ(filter_default_extension("Docs|*.DOC|"), "DOC");
  EXPECT_EQ(filter_default_extension("Long|*.averylongext|"), "");
  // "|" as the second byte of a Big5 character does not split.
  const std::string with_trail = std::string("\xA5\x7C") + "(*.a)|*.a|";
  const auto one = parse_file_filter(with_trail);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].first, std::string("\xA5\x7C") + "(*.a)");
}

TEST(FileFilter, SaveOfferAddsARowForTheNamesExtension) {
  const std::string filter = b5("文字檔(*.TXT)|*.TXT|任意檔名(*.*)|*.*|HTML檔(*.htm)|*.HTM|");
  // The last argument is the row kept for a name without an extension, as readme shows with 3.
  // Here .doc fits none of the three rows, so a fourth is added and chosen in place of 2.
  const SaveOffer doc = offer_save_name(filter, "report.doc", 2);
  EXPECT_EQ(doc.filter, filter + b5("doc檔(*.doc)|*.doc|"));
  EXPECT_EQ(doc.filter_index, 4);
  EXPECT_EQ(doc.name, "report");
  const SaveOffer txt = offer_save_name(filter, "notes.txt", 2);
  // notes.txt matches *.TXT whatever the case, so no row is added and row 1 is chosen.
  EXPECT_EQ(txt.filter, filter);
  EXPECT_EQ(txt.filter_index, 1);
  EXPECT_EQ(txt.name, "notes");
  const SaveOffer bare = offer_save_name(filter, "readme", 3);
  EXPECT_EQ(bare.filter_index, 3);
  EXPECT_EQ(bare.name, "readme");
}

// Points SCRIVANE_HOME at a folder of this process's own, emptied before each test and removed
// after it, so that tests do not share what is kept there.
class FileDialogs : public EngineTest {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("scrivane_filedlg_" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    const char* old = std::getenv("SCRIVANE_HOME");
    old_home_ = old ? old : "";
    ::setenv("SCRIVANE_HOME", home_.c_str(), 1);
    // The engine starts only once the variable is set, so anything it reads from there comes from
    // the test's folder. TearDown goes the other way and ends the engine while the folder still
    // exists.
    EngineTest::SetUp();
  }
  void TearDown() override {
    EngineTest::TearDown();
    // A variable that was empty before is treated like one that was not set.
    if (old_home_.empty()) ::unsetenv("SCRIVANE_HOME");
    else ::setenv("SCRIVANE_HOME", old_home_.c_str(), 1);
    fs::remove_all(home_);
  }
  // Strings[n] counts from 1. The row has to be read before its text is used, as reading is what
  // brings it up to date.
  std::string strings(int n) {
    SystemVariable* row = find_system_variable("Strings[" + std::to_string(n) + "]");
    read_system_variable(*row);
    return row->text;
  }
  fs::path home_;
  std::string old_home_;
};

TEST_F(FileDialogs, OpenDialogRemembersTheFolderUnderItsTitle) {
  // Each dialog takes one queued answer. Only one is queued here, so the second [filedlg] below
  // finds none and counts as cancelled.
  host.file_answers.push_back({"/data/work/a.txt"});
  host.file_filter_answers.push_back(2);
  ASSERT_EQ(run("[filedlg . . Pick]"), 0);
  ASSERT_EQ(host.file_requests.size(), 1u);
  const FileDialogRequest& first = host.file_requests[0];
  EXPECT_EQ(first.title, "Pick");
  EXPECT_EQ(first.folder, platform::name_from_system(platform::documents_folder().string()));
  EXPECT_EQ(first.filter_index, 1);
  EXPECT_EQ(first.filters.size(), 3u);
  EXPECT_EQ(first.default_extension, "TXT");
  EXPECT_FALSE(first.multiple);
  EXPECT_EQ(command_results.string_value, "/data/work/a.txt");
  EXPECT_EQ(exist_flag, 1);
  // The folder is stored under the dialog's title, while the filter row has one key that does not
  // depend on the title.
  EXPECT_EQ(main_ini_string("FileDlg", "Pick"), "/data/work/");
  EXPECT_EQ(main_ini_string("FileDlg", "OpenFilter"), "2");
  // Next time it opens there, with the filter the user ended with.
  ASSERT_EQ(run("[filedlg . NULL Pick]"), 0);
  // The "." stands for no folder given, so the one remembered for Pick is used; a name of NULL
  // leaves the name field empty.
  EXPECT_EQ(host.file_requests[1].folder, "/data/work/");
  EXPECT_EQ(host.file_requests[1].filter_index, 2);
  EXPECT_EQ(host.file_requests[1].file_name, "");
  // Cancelled: nothing chosen.
  EXPECT_EQ(command_results.string_value, "");
  EXPECT_EQ(exist_flag, 0);
  EXPECT_EQ(search_state.count, 0);
  // A folder and title given are used; the default title is 開啟舊檔.
  ASSERT_EQ(run("[filedlg /srv x.txt]"), 0);
  EXPECT_EQ(host.file_requests[2].folder, "/srv");
  EXPECT_EQ(host.file_requests[2].file_name, "x.txt");
  EXPECT_EQ(host.file_requests[2].title, b5("開啟舊檔"));
}

TEST_F(FileDialogs, MultipleChoiceFillsTheStrings) {
  host.file_answers.push_back({"/d/one.txt", "/d/two.txt", "/d/three.txt"});
  // A marker: a choice of several files must leave the string result alone and fill only the list,
  // while a single file sets both.
  command_results.string_value = "kept";
  ASSERT_EQ(run("[filesdlg /d]"), 0);
  EXPECT_EQ(command_results.string_value, "kept");
  EXPECT_TRUE(host.file_requests[0].multiple);
  EXPECT_EQ(search_state.count, 3);
  EXPECT_EQ(strings(2), "/d/two.txt");
  // One past the three paths chosen: a slot beyond the count reads as empty.
  EXPECT_EQ(strings(4), "");
  EXPECT_EQ(exist_flag, 1);
  // Stored without the closing slash here, whereas the single choice above stores "/data/work/"
  // with it.
  EXPECT_EQ(main_ini_string("FileDlg", b5("開啟舊檔")), "/d");
  // One file: as the single dialog.
  host.file_answers.push_back({"/e/only.txt"});
  ASSERT_EQ(run("[filesdlg]"), 0);
  EXPECT_EQ(search_state.count, 1);
  EXPECT_EQ(strings(1), "/e/only.txt");
  EXPECT_EQ(command_results.string_value, "/e/only.txt");
  // More paths than the list holds: the first that fit, and a box says so.
  std::vector<std::string> many;
  // The paths count from /f/0 and the strings from 1, so string 1024 holds /f/1023 and the
  // remaining 76 paths are dropped.
  for (int i = 0; i < 1100; ++i) many.push_back("/f/" + std::to_string(i));
  host.file_answers.push_back(many);
  ASSERT_EQ(run("[filesdlg]"), 0);
  EXPECT_EQ(search_state.count, static_cast<int>(FILE_LIST_PATHS));
  EXPECT_EQ(strings(1024), "/f/1023");
  EXPECT_FALSE(host.boxes.empty());
}

TEST_F(FileDialogs, SaveDialogOffersTheNameAndReportsTheExtension) {
  host.file_answers.push_back({"/out/report.doc"});
  ASSERT_EQ(run("[savedlg . report.doc]"), 0);
  const FileDialogRequest& r = host.file_requests[0];
  EXPECT_TRUE(r.save);
  EXPECT_EQ(r.title, b5("另存新檔"));
  EXPECT_EQ(r.file_name, "report");
  // The save filter has three rows of its own; report.doc adds the fourth, and that one is
  // preselected.
  EXPECT_EQ(r.filter_index, 4);
  ASSERT_EQ(r.filters.size(), 4u);
  EXPECT_EQ(r.filters[3].second, "*.doc");
  EXPECT_EQ(command_results.string_value, "/out/report.doc");
  SystemVariable* ext = find_system_variable("SaveExt");
  read_system_variable(*ext);
  // SaveExt comes from the path chosen; /out/plain below has no extension and gives NULL.
  EXPECT_EQ(ext->text, "doc");
  EXPECT_EQ(main_ini_string("FileDlg", b5("另存新檔")), "/out/");
  EXPECT_EQ(main_ini_string("FileDlg", "SaveFilter"), "4");
  host.file_answers.push_back({"/out/plain"});
  ASSERT_EQ(run("[savedlg]"), 0);
  EXPECT_EQ(host.file_requests[1].filter_index, 4);  // remembered
  read_system_variable(*ext);
  EXPECT_EQ(ext->text, "NULL");
}

// A document without a file asks for a name through the save dialog and is
// never written as a file named NONAME; cancelling writes nothing.
TEST_F(FileDialogs, SavingNonameAsksForAName) {
  const fs::path folder = home_ / "work";
  fs::create_directories(folder);
  const std::string noname = platform::name_from_system((folder / "NONAME").string());
  Document* doc = open_document_lines(noname.c_str(), {"hello"});
  ASSERT_NE(doc, nullptr);
  // Set so that the checks below can tell the outcomes apart: a cancelled save keeps the flag, a
  // finished one clears it.
  doc->flags |= DOC_MODIFIED;
  // No answer is queued yet, so this dialog is cancelled.
  EXPECT_EQ(run("[save]"), 0);  // cancelled: no error, nothing written
  ASSERT_EQ(host.file_requests.size(), 1u);
  EXPECT_TRUE(host.file_requests[0].save);
  EXPECT_EQ(host.file_requests[0].folder, platform::name_from_system(folder.string()));
  EXPECT_EQ(host.file_requests[0].file_name, "NONAME");
  EXPECT_EQ(exist_flag, 0);
  EXPECT_FALSE(fs::exists(folder / "NONAME"));
  EXPECT_TRUE(doc->flags & DOC_MODIFIED);
  // Cancelling must not rename the document either, or the next save would no longer ask.
  EXPECT_EQ(doc->name, noname);

  const std::string chosen = platform::name_from_system((folder / "letter.txt").string());
  host.file_answers.push_back({chosen});
  EXPECT_EQ(run("[save]"), 0);
  std::string bytes;
  ASSERT_TRUE(platform::read_whole_file((folder / "letter.txt").string(), bytes));
  // Only the first five bytes are compared, so the test does not depend on the line end that
  // follows.
  EXPECT_EQ(bytes.substr(0, 5), "hello");
  EXPECT_FALSE(fs::exists(folder / "NONAME"));
  EXPECT_EQ(doc->name, chosen);
  EXPECT_FALSE(doc->flags & DOC_MODIFIED);
  EXPECT_EQ(command_results.string_value, chosen);
  EXPECT_EQ(exist_flag, 1);
  // Named now: the next save writes the file without asking.
  EXPECT_EQ(run("[save]"), 0);
  // Two requests in all: the cancelled one and the answered one. The third save adds none.
  EXPECT_EQ(host.file_requests.size(), 2u);
}

}  // namespace
