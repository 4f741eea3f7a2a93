// Folder listings against real folders: the line format (golden lines with
// fixed times, a read-only file, a hidden file and a name with a blank),
// walking folders, type-ahead, marks, deleting to the trash, descriptions,
// the list of open documents, [sort] and reflow in a listing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/command/key_table.h"
#include "editor/core/system_variables.h"
#include "editor/document/list_documents.h"
#include "editor/listings/listing_services.h"
#include "editor/listings/listing_state.h"
#include "editor/listings/listings.h"
#include "editor/tests/engine_fixture.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/tests/other_user.h"

namespace fs = std::filesystem;

namespace {

// 2003-04-05 18:15:30 UTC: shown "03/04/05 06:15P" with TZ=UTC.
constexpr std::time_t FIXED_TIME = 1049566530;

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

void fix_time(const fs::path& p) {
  struct timespec times[2] = {{FIXED_TIME, 0}, {FIXED_TIME, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

std::string b5(const std::string& utf8) { return platform::utf8_to_big5(utf8); }

std::string text_of(const char* variable) {
  SystemVariable* row = find_system_variable(variable);
  if (!row) return "?";
  read_system_variable(*row);
  return row->type == 'S' ? row->text : std::to_string(row->number);
}

class Listings : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const char* tz = std::getenv("TZ");
    old_tz_ = tz ? tz : "";
    had_tz_ = tz != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    old_cwd_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("scrivane_listings_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    folder_ = root_ / "list";
    fs::create_directories(folder_ / "sub");
    write_file(folder_ / "a.txt", "hello");
    write_file(folder_ / "b.TXT", "12");
    write_file(folder_ / "my notes.txt", "0123456789");
    write_file(folder_ / ".hidden", "h");
    write_file(folder_ / "DIR.DOC", "\"my notes.txt\" weekly notes\r\n");
    fs::permissions(folder_ / "b.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const char* n : {"a.txt", "b.TXT", "my notes.txt", ".hidden", "DIR.DOC", "sub"}) fix_time(folder_ / n);
    fix_time(folder_);
    fix_time(root_);
    fs::current_path(root_);
    // Each test starts with its own (empty) top-directory cache.
    delete_topdir_cache();
  }
  void TearDown() override {
    move_to_trash = nullptr;
    fs::current_path(old_cwd_);
    std::error_code ec;
    fs::permissions(folder_ / "b.TXT", fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
    if (had_tz_) ::setenv("TZ", old_tz_.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
    EngineTest::TearDown();
  }
  std::vector<std::string> listing() { return document_text(current_document); }
  std::string folder() const { return platform::name_from_system(folder_.string()); }
  // The cursor's entry name.
  std::string cursor_name() { return current_line_name(current_document->current_line); }

  fs::path old_cwd_, root_, folder_;
  std::string old_tz_;
  bool had_tz_ = false;
};

TEST_F(Listings, FolderListingMatchesGoldenLines) {
  ASSERT_EQ(run("[dir " + folder() + "]"), 0);
  ASSERT_TRUE(current_document);
  EXPECT_EQ(current_document->name, ".DIR");
  auto col = [](const std::string& name) { return name + std::string(13 - name.size(), ' '); };
  const std::string folder_type = b5("檔案資料夾") + "\x7F";
  const std::string txt_type = "TXT " + b5("檔案") + "  \x7F";
  const std::vector<std::string> expected = {
      folder() + "/*.*  5 files  3 folders  47 bytes",
      "============ ======== =============== ========== ===============================",
      col("\\\\") + "<TOP>    00/00/00 00:00A" + std::string(12, ' ') + b5("我的電腦"),
      col("/") + "<DIR>    03/04/05 06:15P " + folder_type,
      col("..") + "<DIR>    03/04/05 06:15P " + folder_type,
      col("sub") + "<DIR>    03/04/05 06:15P " + folder_type,
      col(".hidden") + "       1 03/04/05 <H>    " + b5("檔案") + "      \x7F",
      col("a.txt") + "       5 03/04/05 06:15P " + txt_type,
      col("b.TXT") + "       2 03/04/05 <R>    " + txt_type,
      col("DIR.DOC") + "      29 03/04/05 06:15P DOC " + b5("檔案") + "  \x7F",
      col("my notes.txt") + "      10 03/04/05 06:15P " + txt_type + "weekly notes",
  };
  EXPECT_EQ(listing(), expected);
  // The cursor stands on "..", and %DirPath names the folder.
  EXPECT_EQ(current_document->current_line, 4);
  EXPECT_EQ(text_of("DirPath"), folder());
  EXPECT_EQ(text_of("IsDir"), "1");
  EXPECT_EQ(text_of("IsList"), "2");
}

TEST_F(Listings, TypesOffPutsTheEndMarkAfterTheTimeAndOrderCanStay) {
  ASSERT_EQ(run("[set dirfiletype off][dir /O " + folder() + "/*.txt]"), 0);
  const auto lines = listing();
  // No "." entry answers "*.txt": no root entry, the cursor on the top entry.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(current_document->current_line, 2);
  for (std::size_t n = 3; n < lines.size(); ++n) {
    ASSERT_GT(lines[n].size(), 37u);
    EXPECT_EQ(lines[n][12 + 25], '\x7F') << lines[n];
  }
  EXPECT_EQ(lines[0], folder() + "/*.txt  3 files  0 folders  17 bytes");
}

TEST_F(Listings, EditOfAFolderOrPatternOpensAListing) {
  ASSERT_EQ(run("[e " + folder() + "]"), 0);
  EXPECT_EQ(current_document->name, ".DIR");
  EXPECT_EQ(listing().size(), 11u);
  ASSERT_EQ(run("[e " + folder() + "/*.TXT]"), 0);
  const auto lines = listing();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3].substr(0, 5), "a.txt");
  EXPECT_EQ(lines[5].substr(0, 12), "my notes.txt");
  // A pattern nothing answers is error 25 and lists nothing new.
  EXPECT_EQ(run("[dir " + folder() + "/*.none]"), ERR_BAD_FILE_NAME);
}

TEST_F(Listings, DownAndUpWalkFoldersAndComeBackToTheLine) {
  ASSERT_EQ(run("[dir " + folder() + "]"), 0);
  ASSERT_EQ(run("[line 6][dir.down]"), 0);
  EXPECT_EQ(text_of("DirPath"), folder() + "/sub");
  // An empty folder: summary, separator, top entry, "/" and "..", cursor on "..".
  EXPECT_EQ(listing().size(), 5u);
  EXPECT_EQ(cursor_name(), "..");
  ASSERT_EQ(run("[dir.up]"), 0);
  EXPECT_EQ(text_of("DirPath"), folder());
  EXPECT_EQ(cursor_name(), "sub");
  // Without history ".." goes to the parent.
  ASSERT_EQ(run("[dir " + folder() + "][dir.up]"), 0);
  EXPECT_EQ(text_of("DirPath"), platform::name_from_system(root_.string()));
}

TEST_F(Listings, LoadOpensTheFileUnderTheCursor) {
  ASSERT_EQ(run("[dir " + folder() + "][line 11][dir.load]"), 0);
  EXPECT_EQ(current_document->name, folder() + "/my notes.txt");
  EXPECT_EQ(document_text(current_document), std::vector<std::string>{"0123456789"});
  // A user macro "_e" takes the opening over, with the name quoted.
  ASSERT_EQ(run("[def _e=[%opened=%1]][dir " + folder() + "][line 11][dir.load]"), 0);
  EXPECT_NE(engine_report().find("%opened='\"" + folder() + "/my notes.txt\"'"), std::string::npos);
}

TEST_F(Listings, TypeAheadJumpsToTypedNamesAndRepeats) {
  ASSERT_EQ(run("[dir " + folder() + "]"), 0);
  auto key = [](char c) { return listing_type_ahead(0x1E00 | static_cast<unsigned char>(c)); };
  key('x');  // the first key after a listing only disarms the blank
  ASSERT_EQ(run("[line 3]"), 0);
  listing_state.typed.clear();
  EXPECT_EQ(key('M'), 1);
  EXPECT_EQ(cursor_name(), "my notes.txt");
  EXPECT_EQ(key('\\'), 1);  // clears the typed text
  EXPECT_EQ(key('a'), 1);
  EXPECT_EQ(cursor_name(), "a.txt");
  EXPECT_EQ(key('\\'), 1);
  // "s" three times steps through the names beginning "s": only "sub" here.
  EXPECT_EQ(key('d'), 1);
  EXPECT_EQ(cursor_name(), "DIR.DOC");
  EXPECT_EQ(key('\\'), 1);
  EXPECT_EQ(key('.'), 1);
  EXPECT_EQ(cursor_name(), "..");
  EXPECT_EQ(key('.'), 1);
  EXPECT_EQ(cursor_name(), ".hidden");
  EXPECT_EQ(key('h'), 1);  // ".h" from the top
  EXPECT_EQ(cursor_name(), ".hidden");
  // A key that is no character clears the text and goes on to the key table.
  EXPECT_EQ(listing_type_ahead(0x4800), 0);
  EXPECT_TRUE(listing_state.typed.empty());
}

TEST_F(Listings, BlankAfterAListingEntersItsFolder) {
  ASSERT_EQ(run("[dir " + folder() + "]"), 0);
  EXPECT_EQ(listing_type_ahead(0x3920), 1);
  EXPECT_EQ(fs::current_path(), folder_);
}

TEST_F(Listings, MarksReportTheirPathsAndRangesMarkOnce) {
  ASSERT_EQ(run("[dir " + folder() + "][line 7][dir.mark]"), 0);
  EXPECT_EQ(text_of("FirstDirMarkFile"), folder() + "/.hidden");
  EXPECT_EQ(text_of("NextDirMarkFile"), "NULL");
  // [dir.marks] from the entry marked last to the cursor marks the ones between.
  ASSERT_EQ(run("[line 9][dir.marks]"), 0);
  EXPECT_EQ(listing_state.marks.count, 3);
  EXPECT_EQ(text_of("FirstDirMarkFile"), folder() + "/.hidden");
  EXPECT_EQ(text_of("NextDirMarkFile"), folder() + "/a.txt");
  EXPECT_EQ(text_of("NextDirMarkFile"), folder() + "/b.TXT");
  EXPECT_EQ(text_of("NextDirMarkFile"), "NULL");
  // ".." can never be marked.
  ASSERT_EQ(run("[line 5][dir.mark]"), 0);
  EXPECT_EQ(listing_state.marks.count, 3);
  // Unmarking one entry and resetting the others leaves the lines as built.
  ASSERT_EQ(run("[line 8][dir.mark][dir.reset]"), 0);
  EXPECT_EQ(listing_state.marks.count, 0);
  EXPECT_EQ(text_of("FirstDirMarkFile"), "NULL");
  for (const std::string& line : listing()) EXPECT_EQ(line.find('\x02'), std::string::npos);
}

std::vector<std::string> trashed;
bool fake_trash(const std::string& path, std::string&) {
  trashed.push_back(path);
  std::error_code ec;
  fs::rename(path, fs::path(path).parent_path().parent_path() / ("trashed_" + fs::path(path).filename().string()), ec);
  return !ec;
}

TEST_F(Listings, DeleteAsksAndMovesMarkedEntriesToTheTrash) {
  trashed.clear();
  ASSERT_EQ(run("[dir " + folder() + "][line 8][dir.mark]"), 0);
  // No: nothing happens.
  ASSERT_EQ(run("[dir.delete]"), 0);
  EXPECT_TRUE(fs::exists(folder_ / "a.txt"));
  ASSERT_FALSE(host.boxes.empty());
  // Without a trash nothing is ever deleted.
  host.yes_no_answers = {true};
  EXPECT_NE(run("[dir.delete]"), 0);
  EXPECT_TRUE(fs::exists(folder_ / "a.txt"));
  move_to_trash = fake_trash;
  host.yes_no_answers = {true};
  ASSERT_EQ(run("[dir.delete]"), 0);
  EXPECT_EQ(trashed, std::vector<std::string>{(folder_ / "a.txt").string()});
  EXPECT_FALSE(fs::exists(folder_ / "a.txt"));
  // The listing shows what is left.
  for (const std::string& line : listing()) EXPECT_NE(line.substr(0, 5), "a.txt");
}

// Names that differ only in blanks at their ends stay apart: the entry
// marked is the one deleted, and the other stays.
TEST_F(Listings, DeleteTakesTheMarkedNameWithItsBlanks) {
  trashed.clear();
  const fs::path folder = root_ / "blanks";
  fs::create_directories(folder);
  for (const char* name : {"trail ", "trail", " lead"}) write_file(folder / name, "x");
  ASSERT_EQ(run("[dir " + platform::name_from_system(folder.string()) + "]"), 0);
  const auto lines = listing();
  int marked = -1;
  for (std::size_t n = 0; n < lines.size(); ++n)
    if (lines[n].rfind("\"trail \"", 0) == 0) marked = static_cast<int>(n);
  ASSERT_GE(marked, 0) << "the name with a blank at its end is shown in quotes";
  ASSERT_EQ(run("[line " + std::to_string(marked + 1) + "]"), 0);
  EXPECT_EQ(text_of("DirFullName"), platform::name_from_system((folder / "trail ").string()));
  ASSERT_EQ(run("[dir.mark]"), 0);
  move_to_trash = fake_trash;
  host.yes_no_answers = {true};
  ASSERT_EQ(run("[dir.delete]"), 0);
  EXPECT_EQ(trashed, std::vector<std::string>{(folder / "trail ").string()});
  EXPECT_TRUE(fs::exists(folder / "trail"));
  EXPECT_TRUE(fs::exists(folder / " lead"));
}

TEST_F(Listings, SavedDescriptionsKeepOlderOnesOfOtherNames) {
  ASSERT_EQ(run("[dir " + folder() + "/*.txt]"), 0);
  // Line 3 is a.txt: its description goes after the end of the fixed part.
  ASSERT_EQ(run("[line 4][end line]\"first file\"[save]"), 0);
  std::string bytes;
  ASSERT_TRUE(platform::read_whole_file(folder_ / "DIR.DOC", bytes));
  // Each name once: the listed one's line comes from the listing.
  EXPECT_EQ(bytes, "a.txt first file\r\n\"my notes.txt\" weekly notes\r\n");
  // A listing of every name writes the file anew.
  ASSERT_EQ(run("[dir " + folder() + "][save]"), 0);
  ASSERT_TRUE(platform::read_whole_file(folder_ / "DIR.DOC", bytes));
  EXPECT_EQ(bytes, "a.txt first file\r\n\"my notes.txt\" weekly notes\r\n");
}

// Descriptions saved into a folder other users may write: a DIR.DOC link
// the second account put there, before the listing or between the listing
// and the save, is never written through, whatever file it names; the
// file it names keeps its bytes and mode, and the link stays a link.
TEST_F(Listings, DescriptionsAreNeverWrittenThroughAnotherUsersLink) {
  if (const std::string why = platform_test::other_user_missing(); !why.empty()) GTEST_SKIP() << why;
  const fs::path shared = root_ / "shared", open = shared / "open", rc = root_ / "bashrc";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  ASSERT_TRUE(platform_test::as_other_user("mkdir -m 0777 " + open.string()));
  struct Case {
    fs::path folder;
    bool planted_before_listing;
  } cases[] = {{shared, true}, {shared, false}, {open, true}, {open, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string() + (c.planted_before_listing ? ", link there first" : ", link put in after"));
    write_file(rc, "alias ls='ls -F'\n");
    ::chmod(rc.c_str(), 0644);
    fs::remove(c.folder / "DIR.DOC");
    write_file(c.folder / "mine.txt", "mine");
    ASSERT_TRUE(platform_test::as_other_user("echo x > '" + (c.folder / "x.txt ;id>p").string() + "'"));
    const std::string plant = "ln -sfn " + rc.string() + " " + (c.folder / "DIR.DOC").string();
    if (c.planted_before_listing) { ASSERT_TRUE(platform_test::as_other_user(plant)); }
    ASSERT_EQ(run("[dir " + platform::name_from_system(c.folder.string()) + "/*.txt]"), 0);
    if (!c.planted_before_listing) { ASSERT_TRUE(platform_test::as_other_user(plant)); }
    host.file_failures.clear();
    run("[line 4][end line]\"a description\"[save]");
    std::string bytes;
    ASSERT_TRUE(platform::read_whole_file(rc, bytes));
    EXPECT_EQ(bytes, "alias ls='ls -F'\n");
    struct stat st {};
    ASSERT_EQ(::stat(rc.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_TRUE(fs::is_symlink(c.folder / "DIR.DOC"));
    ASSERT_EQ(host.file_failures.size(), 1u);
    EXPECT_NE(host.file_failures[0].find("DIR.DOC"), std::string::npos) << host.file_failures[0];
  }
}

TEST_F(Listings, LongNamesKeepTheirColumns) {
  for (int length : {110, 180, 255}) {
    const std::string name = std::string(static_cast<std::size_t>(length - 4), 'n') + ".txt";
    write_file(folder_ / name, "x");
    ASSERT_EQ(run("[dir " + folder() + "/n*]"), 0);
    const auto lines = listing();
    ASSERT_GE(lines.size(), 4u);
    const std::string& line = lines.back();
    EXPECT_EQ(line.substr(0, static_cast<std::size_t>(length)), name);
    EXPECT_EQ(line.substr(static_cast<std::size_t>(length) + 1, 8), "       1");
    ASSERT_EQ(run("[bottom]"), 0);
    EXPECT_EQ(text_of("DirFullName"), folder() + "/" + name);
    EXPECT_EQ(text_of("DirShortName"), name);
  }
}

TEST_F(Listings, SortKeepsTheHeadOfAListingAndReflowLeavesItAlone) {
  ASSERT_EQ(run("[dir " + folder() + "]"), 0);
  const auto before = listing();
  ASSERT_EQ(run("[sort /D]"), 0);
  const auto after = listing();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t n = 0; n < 5; ++n) EXPECT_EQ(after[n], before[n]);
  EXPECT_EQ(after[5].substr(0, 3), "sub");
  EXPECT_EQ(after[6].substr(0, 12), "my notes.txt");
  EXPECT_EQ(after.back().substr(0, 7), ".hidden");
  ASSERT_EQ(run("[set margins 1 10 1][line 6][reflow]"), 0);
  EXPECT_EQ(listing(), after);
}

TEST_F(Listings, OpenDocumentsListSwitchesAndClosesAfterAsking) {
  ASSERT_EQ(run("[e " + folder() + "/a.txt][e " + folder() + "/b.TXT][cursor data]\"changed\"[mdir]"), 0);
  EXPECT_EQ(current_document->name, ".MEMORY_DIR");
  const auto lines = listing();
  ASSERT_EQ(lines.size(), 5u);  // headings, rule, the two files and the list itself
  EXPECT_EQ(text_of("IsList"), "2");
  EXPECT_EQ(text_of("IsDir"), "0");
  bool modified_marked = false;
  for (const std::string& l : lines)
    if (l.rfind(folder() + "/b.TXT", 0) == 0 && l.find('*') != std::string::npos) modified_marked = true;
  EXPECT_TRUE(modified_marked);
  // The modified document is asked about; N keeps it.
  int line_of_b = -1;
  for (std::size_t n = 2; n < lines.size(); ++n)
    if (lines[n].rfind(folder() + "/b.TXT", 0) == 0) line_of_b = static_cast<int>(n);
  ASSERT_GT(line_of_b, 0);
  host.key_answers = {'N'};
  ASSERT_EQ(run("[line " + std::to_string(line_of_b + 1) + "][dir.delete]"), 0);
  EXPECT_NE(find_document_by_name(folder() + "/b.TXT"), nullptr);
  host.key_answers = {'Y'};
  ASSERT_EQ(run("[dir.delete]"), 0);
  EXPECT_EQ(find_document_by_name(folder() + "/b.TXT"), nullptr);
  EXPECT_NE(listing()[static_cast<std::size_t>(line_of_b)].find("<<=== QUIT"), std::string::npos);
  ASSERT_EQ(run("[mdir][line 3][dir.load]"), 0);
  EXPECT_NE(current_document->name, ".MEMORY_DIR");
}

std::vector<std::pair<std::string, std::string>> viewed;
int fake_quick_view(QuickView& view) {
  std::string caption, text;
  view.fill(caption, text);
  viewed.emplace_back(caption, text);
  view.step("up");
  view.fill(caption, text);
  viewed.emplace_back(caption, text);
  return 1;
}

TEST_F(Listings, QuickViewShowsTextFoldersAndHexAndOpensTheEntry) {
  std::string many;
  for (int n = 1; n <= 100; ++n) many += "line " + std::to_string(n) + "\n";
  write_file(folder_ / "m_long.txt", many);
  write_file(folder_ / "m_bin.dat", std::string("\0\1\2\3binary", 10));
  viewed.clear();
  quick_view_window = fake_quick_view;
  // The cursor on m_long.txt; one line up is m_bin.dat, which opens.
  ASSERT_EQ(run("[dir " + folder() + "/m*][line 6][dir.view]"), 0);
  quick_view_window = nullptr;
  ASSERT_EQ(viewed.size(), 2u);
  EXPECT_EQ(viewed[0].first, folder() + "/m_long.txt");
  std::size_t ends = 0;
  for (std::size_t at = viewed[0].second.find("\r\n"); at != std::string::npos; at = viewed[0].second.find("\r\n", at + 2))
    ++ends;
  EXPECT_EQ(ends, 65u);
  EXPECT_EQ(viewed[0].second.substr(0, 8), "line 1\r\n");
  EXPECT_EQ(viewed[1].first, folder() + "/m_bin.dat");
  EXPECT_NE(viewed[1].second.find("00 01 02 03"), std::string::npos) << viewed[1].second;
  // Opening a file that is not text hands it to the hex editor.
  ASSERT_EQ(host.started.size(), 1u);
  EXPECT_EQ(host.started[0].back(), (folder_ / "m_bin.dat").string());
}

TEST_F(Listings, ChooserWithoutAWindowGivesNull) {
  ASSERT_EQ(run("[systemdir]"), 0);
  EXPECT_EQ(command_results.string_value, "NULL");
}

TEST_F(Listings, FolderCommands) {
  ASSERT_EQ(run("[md newdir]"), 0);
  EXPECT_TRUE(fs::is_directory(root_ / "newdir"));
  EXPECT_EQ(command_results.error, 0);
  ASSERT_EQ(run("[md newdir]"), 0);
  EXPECT_EQ(command_results.error, 1);
  ASSERT_EQ(run("[cd newdir]"), 0);
  EXPECT_EQ(fs::current_path(), root_ / "newdir");
  EXPECT_EQ(run("[cd /no/such/folder]"), ERR_CANNOT_ENTER_FOLDER);
  EXPECT_EQ(fs::current_path(), root_ / "newdir");
  ASSERT_EQ(run("[cd ..][rd newdir]"), 0);
  EXPECT_FALSE(fs::exists(root_ / "newdir"));
  ASSERT_EQ(run("[rd list]"), 0);  // not empty
  EXPECT_EQ(command_results.error, 1);
}

}  // namespace
