// The file side of the editor where a macro case cannot see it: the file log
// across two runs and its table limits, the main INI's defaults, the text
// test, extension macros, the changed-on-disk check, dropped files and the
// question before a command writes over an open document's file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/command/command_table.h"
#include "editor/core/messages.h"
#include "editor/document/document_ring.h"
#include "editor/links/document_commands.h"
#include "editor/links/document_links.h"
#include "editor/links/file_log.h"
#include "editor/links/file_type.h"
#include "editor/links/main_ini.h"
#include "editor/links/save_quit.h"
#include "editor/document/page_pool.h"
#include "editor/tests/engine_fixture.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string numbered_lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

class FileLinks : public EngineTest {
 protected:
  void SetUp() override {
    work_ = fs::temp_directory_path() / ("scrivane_files_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "home");
    const char* home = std::getenv("SCRIVANE_HOME");
    old_home_ = home ? home : "";
    ::setenv("SCRIVANE_HOME", (work_ / "home").c_str(), 1);
    EngineTest::SetUp();
  }
  void TearDown() override {
    EngineTest::TearDown();
    if (old_home_.empty()) ::unsetenv("SCRIVANE_HOME");
    else ::setenv("SCRIVANE_HOME", old_home_.c_str(), 1);
    fs::remove_all(work_);
  }
  // Ends one editor run and starts the next, as quitting and starting again.
  void restart() {
    shutdown_engine();
    ASSERT_EQ(init_engine('E'), 0);
  }
  std::string path(const std::string& name) const { return (work_ / name).string(); }

  fs::path work_;
  std::string old_home_;
};

TEST_F(FileLinks, FileLogKeepsThePositionBetweenRunsClampedToTheFile) {
  write(work_ / "long.txt", numbered_lines(30));
  ASSERT_EQ(run("[e " + path("long.txt") + "][line 25][save][all quit]"), 0);
  const std::string log = read(work_ / "home" / "FILE.INI");
  const int row = std::atoi(log.c_str() + 8);
  EXPECT_EQ(log.substr(0, 8), "24      ") << log;  // line 25, 0-based
  EXPECT_GT(row, 0) << log;
  EXPECT_NE(log.find(" " + path("long.txt") + "\r\n"), std::string::npos) << log;

  restart();
  ASSERT_EQ(run("[e " + path("long.txt") + "]"), 0);
  EXPECT_EQ(current_document->current_line, 24);
  EXPECT_EQ(current_document->cursor_row, row);
  ASSERT_EQ(run("[q]"), 0);

  // The file has become shorter: the cursor goes to its last line.
  restart();
  write(work_ / "long.txt", numbered_lines(10));
  ASSERT_EQ(run("[e " + path("long.txt") + "]"), 0);
  EXPECT_EQ(current_document->current_line, 9);
  EXPECT_LE(current_document->cursor_row, 9);
}

TEST_F(FileLinks, FileLogTableHoldsSixtyNewestRowsAndSkipsGarbage) {
  FileLog log;
  std::string text;
  for (int i = 0; i < 70; ++i)
    text += "3       1   2020/01/01 00:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i % 60) + " /f" +
            std::to_string(i) + ".txt\r\n";
  text += "garbage line without a path\r\n12 x\r\n";
  ASSERT_TRUE(parse_file_log(text, log));
  EXPECT_EQ(log.rows.size(), 60u);

  // A 61st logged file pushes the oldest row out.
  file_log = log;
  file_log.loaded = true;
  Document doc;
  doc.name = path("new file.txt");
  doc.current_line = 7;
  log_saved_document(doc);
  ASSERT_EQ(file_log.rows.size(), 60u);
  EXPECT_EQ(file_log.rows.front().path, doc.name);
  EXPECT_EQ(file_log.rows.front().cursor_line, 7);

  // The written form reads back the same rows, a path with blanks included.
  FileLog again;
  ASSERT_TRUE(parse_file_log(format_file_log(file_log), again));
  ASSERT_EQ(again.rows.size(), 60u);
  EXPECT_EQ(again.rows.front().path, doc.name);
  EXPECT_FALSE(parse_file_log("[old format]\r\n", again));
}

// A batch job saves 62 files within a second or two after one file was
// logged earlier: the log keeps the 60 logged last, newest first, in the
// order they were logged; the oldest fall off, whatever their time text.
TEST_F(FileLinks, FileLogDropsTheOldestRowsInTheOrderTheyWereLogged) {
  write(work_ / "home" / "FILE.INI", "0       0   2020/01/01 00:00:00 " + path("f.txt") + "\r\n");
  std::vector<std::string> saved;
  for (int i = 1; i <= 62; ++i) {
    Document doc;
    doc.name = path((i < 10 ? "g0" : "g") + std::to_string(i) + ".txt");
    doc.current_line = i;
    log_saved_document(doc);
    saved.push_back(doc.name);
  }
  // The first one saved again is the newest now.
  Document again;
  again.name = saved[2];
  log_saved_document(again);
  save_file_log();
  FileLog log;
  ASSERT_TRUE(parse_file_log(read(work_ / "home" / "FILE.INI"), log));
  std::vector<std::string> kept;
  for (const FileLogEntry& row : log.rows) kept.push_back(row.path);
  std::vector<std::string> expected{saved[2]};
  for (int i = 61; i >= 3; --i) expected.push_back(saved[static_cast<std::size_t>(i)]);
  EXPECT_EQ(kept, expected);
}

TEST_F(FileLinks, ForeignFileLogIsDeletedAtStartAndUnloggedNamesStayOut) {
  write(work_ / "home" / "FILE.INI", "[recent]\r\nfile=/x.txt\r\n");
  load_file_log();
  EXPECT_TRUE(file_log.rows.empty());
  EXPECT_FALSE(fs::exists(work_ / "home" / "FILE.INI"));

  struct Case {
    std::string name;
    bool unlogged;
  } cases[] = {
      {"/home/u/notes.txt", false}, {"relative.txt", true},  {"/home/u/_scratch.txt", true},
      {"/home/u/a.bak", true},      {"/home/u/NONAME1", true}, {"/x/MyPhrase.dat", true},
      {platform::temp_folder().string() + "/t.txt", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_unlogged_file_name(c.name), c.unlogged) << c.name;
}

TEST_F(FileLinks, RecentFileRowsAreKeyedAndOpenTheChosenPathQuoted) {
  write(work_ / "a]b \"q\".txt", "x\r\n");
  write(work_ / "plain.txt", "p\r\n");
  file_log = FileLog{};
  file_log.loaded = true;
  file_log.rows.push_back({path("a]b \"q\".txt"), 0, 0, "2020/01/02 00:00:00"});
  file_log.rows.push_back({path("plain.txt"), 0, 0, "2020/01/01 00:00:00"});
  const auto rows = file_log_dialog_rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], "1> plain.txt       =>" + work_.string() + "/");
  // A name that cannot be one quoted macro word opens nothing and runs
  // nothing of its text.
  open_logged_file(0);
  EXPECT_EQ(document_count, 0);
  error_number = 0;
  open_logged_file(1);
  ASSERT_NE(current_document, nullptr);
  EXPECT_EQ(current_document->name, path("plain.txt"));
}

TEST_F(FileLinks, MainIniDefaultsAndCaseInsensitiveKeys) {
  EXPECT_EQ(main_ini_string("SET", "WindowX"), "-999");
  EXPECT_EQ(main_ini_string("AUTOBACKUP", "MAXFILENO"), "200");
  EXPECT_EQ(main_ini_string("FtpSite3", "Port"), "21");
  EXPECT_EQ(main_ini_int("set", "ftpsite"), 0);
  platform::write_profile_string("FtpSite1", "Password", "p1", main_ini_name());
  EXPECT_EQ(main_ini_string("FtpSite1", "PassWord"), "p1");
  EXPECT_EQ(platform::profile_path(main_ini_name()), (work_ / "home" / "SCRIVANE.INI").string());
  main_ini_write("SET", "WindowX", "10");
  EXPECT_EQ(main_ini_string("Set", "windowx"), "10");
  fs::remove(work_ / "home" / "SCRIVANE.INI");
  EXPECT_EQ(main_ini_string("SET", "WindowX"), "-999");
}

TEST_F(FileLinks, TextTestSeparatesTextFromBinary) {
  struct Case {
    std::string bytes;
    bool text;
  } cases[] = {
      {std::string(900, 'a'), true},                    // short, no line end
      {std::string(2000, '\xa4'), true},                // long, no line end: one line of Big5
      {std::string(2000, 'a') + "\n", true},            // long with LF
      {"abc\x01\x02\r\nmore", true},                    // CR LF decides before the control bytes
      {std::string("ab\x01\ncd"), false},               // control byte, no CR LF
      {std::string("ab\ncd\0\x01\x02", 8), false},      // a NUL, which a save would drop
      {std::string("ab\r\ncd\0ef\r\n", 10), false},     // so even after CR LF
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), false},  // a PNG's head
      {"line\r\nsecond\x1arest\r\n", false},           // a ^Z with more after it
      {"one\r\ntwo\r\n\x1a", true},                      // a ^Z as the last byte: the old end mark
      {std::string("\xa4\xa4\xa4\xe5\t\f"), true},      // Big5, TAB, FF
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_text_sample(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.text)
        << c.bytes.substr(0, 20);
}

TEST_F(FileLinks, BinaryFileGoesToTheHexEditorByArgumentVector) {
  write(work_ / "x; rm -rf y.bin", std::string("\x01\x02\x03", 3));
  ASSERT_EQ(run("[e " + path("x; rm -rf y.bin") + "]"), 0);
  EXPECT_EQ(document_count, 0);
  ASSERT_EQ(host.started.size(), 1u);
  ASSERT_EQ(host.started[0].size(), 2u);
  EXPECT_EQ(fs::path(host.started[0][0]).filename(), "octrune");
  EXPECT_EQ(host.started[0][1], path("x; rm -rf y.bin"));
  // A run nobody watches starts no window for nobody: the file is not
  // opened, and the error says so.
  host.started.clear();
  host.unattended = true;
  EXPECT_EQ(run("[e " + path("x; rm -rf y.bin") + "]"), ERR_NOT_TEXT_WITHOUT_WINDOW);
  EXPECT_EQ(document_count, 0);
  EXPECT_TRUE(host.started.empty());
  host.unattended = false;
}

TEST_F(FileLinks, WhyAFileIsNotTextIsSaidInAFewWords) {
  const struct {
    std::string bytes, why;
  } cases[] = {
      {"one\rtwo\r", "line ends of CR alone"},
      {std::string("\xff\xfeo\0n\0e\0\r\0\n\0", 12), "UTF-16 text"},
      {std::string("o\0n\0e\0\n\0", 8), "NUL bytes: UTF-16 or binary"},
      {"ab\x01\ncd", "control characters"},
      {"one\r\n\x1atwo\r\n", "an end-of-file mark (^Z) before its end"},
      {std::string(2000, 'a'), ""},
      {"one\r\ntwo\r\n", ""},
  };
  for (const auto& c : cases) {
    write(work_ / "w.bin", c.bytes);
    EXPECT_EQ(why_not_text((work_ / "w.bin").string()), c.why) << c.bytes.substr(0, 12);
  }
}

TEST_F(FileLinks, ExtensionMacroTakesTheFileIgnoringCase) {
  define_user_macro("*.log", "[%took=1][e .logview]");
  write(work_ / "a.LOG", "x\r\n");
  ASSERT_EQ(run("[e " + path("a.LOG") + "]"), 0);
  ASSERT_NE(current_document, nullptr);
  EXPECT_EQ(current_document->name, ".logview");
  EXPECT_EQ(document_count, 1);
}

TEST_F(FileLinks, ChangedFileIsOfferedOnceAndReloadedOnYes) {
  write(work_ / "c.txt", "old\r\n");
  write(work_ / "d.txt", "keep\r\n");
  ASSERT_EQ(run("[e " + path("d.txt") + "][e " + path("c.txt") + "][line 1]'X'[e " + path("d.txt") + "]"), 0);
  // Both files move forward in time; only c.txt is reloaded.
  write(work_ / "c.txt", "new\r\n");
  write(work_ / "d.txt", "newer\r\n");
  struct utimbuf later {std::time(nullptr) + 100, std::time(nullptr) + 100};
  ::utime(path("c.txt").c_str(), &later);
  ::utime(path("d.txt").c_str(), &later);
  host.yes_no_answers = {false, true};  // d.txt (current first): No; c.txt: Yes
  EXPECT_EQ(check_files_changed_on_disk(), 1);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(current_document->name, path("d.txt"));  // back where it was
  EXPECT_EQ(document_count, 2);
  const std::string report = engine_report();
  EXPECT_NE(report.find("== " + path("c.txt") + "\nnew\n"), std::string::npos) << report;
  EXPECT_NE(report.find("== " + path("d.txt") + "\nkeep\n"), std::string::npos) << report;
  // Not offered again until the file changes again.
  EXPECT_EQ(check_files_changed_on_disk(), 0);
  EXPECT_EQ(host.boxes.size(), 2u);
}

// A command that would write over an open document's file asks first in
// the window: No leaves the file as the document was read from it.
TEST_F(FileLinks, WritingOverAnOpenDocumentsFileAsksFirst) {
  write(work_ / "a.txt", "one\r\ntwo\r\nthree\r\n");
  ASSERT_EQ(run("[e " + path("a.txt") + "][line 2][mark line]"), 0);
  const std::size_t asked = host.boxes.size();
  host.yes_no_answers = {false};
  run("[savemark " + path("a.txt") + "]");
  EXPECT_EQ(host.boxes.size(), asked + 1);
  EXPECT_EQ(read(work_ / "a.txt"), "one\r\ntwo\r\nthree\r\n");
  error_number = 0;
  host.yes_no_answers = {true};
  EXPECT_EQ(run("[savemark " + path("a.txt") + "]"), 0);
  EXPECT_EQ(read(work_ / "a.txt"), "two\r\n");
}

// A file whose name has no Big5 form keeps its name as the system gave it;
// its bytes must not be read as Big5 ("们x" would become "隞洪").
TEST_F(FileLinks, NameWithoutBig5FormOpensAndSavesItsOwnFile) {
  const std::string name = "\xE4\xBB\xAC" "x.txt";
  write(work_ / name, "abc\r\n");
  ASSERT_EQ(run("[e " + path(name) + "][line 1]'X'[save]"), 0);
  EXPECT_EQ(read(work_ / name), "Xabc\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 2);  // home/ and the file
}

TEST_F(FileLinks, DroppedNamesOpenAsOneQuotedWord) {
  write(work_ / "drop me.txt", "d\r\n");
  write(work_ / "b]c.txt", "e\r\n");
  open_dropped_files({path("drop me.txt"), path("b]c.txt")});
  EXPECT_EQ(document_count, 2);
  EXPECT_NE(find_document_by_name(path("drop me.txt")), nullptr);
  EXPECT_NE(find_document_by_name(path("b]c.txt")), nullptr);
}

TEST_F(FileLinks, CloseOfTheWindowAsksAboutEachModifiedDocument) {
  write(work_ / "m.txt", "m\r\n");
  write(work_ / "k.txt", "k\r\n");
  ASSERT_EQ(run("[e " + path("m.txt") + "][line 1]'X'[e " + path("k.txt") + "][line 1]'Y'"), 0);
  // Cancel at the second question: nothing closed, nothing written.
  host.key_answers = {'D', 'C'};
  EXPECT_EQ(request_all_quit(), -1);
  EXPECT_EQ(error_number, 187);
  EXPECT_EQ(document_count, 2);
  EXPECT_FALSE(editor_exited);
  EXPECT_EQ(read(work_ / "m.txt"), "m\r\n");
  // Nobody to answer: the same, with its own error.
  error_number = 0;
  host.key_answers.clear();
  EXPECT_EQ(request_all_quit(), -1);
  EXPECT_EQ(error_number, 245);
  EXPECT_FALSE(editor_exited);
  error_number = 0;
  host.key_answers = {'S', 'D'};
  EXPECT_EQ(request_all_quit(), 0);
  EXPECT_TRUE(editor_exited);
  EXPECT_EQ(host.ended_with, -1);
  EXPECT_EQ(read(work_ / "k.txt"), "Yk\r\n");  // the current one is asked first
  EXPECT_EQ(read(work_ / "m.txt"), "m\r\n");
}

// A close hook that does not end the editor leaves nothing unasked.
TEST_F(FileLinks, CloseHookThatDoesNotQuitStillAsks) {
  write(work_ / "m.txt", "m\r\n");
  ASSERT_EQ(run("[e " + path("m.txt") + "][line 1]'X'"), 0);
  define_user_macro("allquitask", "[%seen=1]");
  EXPECT_EQ(request_all_quit(), -1);
  EXPECT_FALSE(editor_exited);
  ASSERT_FALSE(host.questions.empty());
  EXPECT_NE(host.questions.back().find("m.txt"), std::string::npos);
  // The hook's Cancel (%PushButton 2) keeps the editor without a question.
  define_user_macro("allquitask", "[%PushButton=2]");
  error_number = 0;
  host.questions.clear();
  EXPECT_EQ(request_all_quit(), -1);
  EXPECT_TRUE(host.questions.empty());
  EXPECT_FALSE(editor_exited);
}

// NONAME is never written as a file of that name: with no name given by
// the save dialog nothing is written and the edit stays.
TEST_F(FileLinks, SavingNonameWithoutANameWritesNothing) {
  struct CwdGuard {
    fs::path old = fs::current_path();
    ~CwdGuard() { fs::current_path(old); }
  } cwd;
  fs::current_path(work_);
  ASSERT_EQ(run("[e NONAME][line 1]'text'"), 0);
  run("[save]");
  EXPECT_FALSE(fs::exists(work_ / "NONAME"));
  EXPECT_EQ(is_document_modified(current_document), 1);
  // The end of the editor cannot save it either: it stays, unasked away.
  host.key_answers = {'S'};
  run("[all quit]");
  EXPECT_FALSE(editor_exited);
  EXPECT_FALSE(fs::exists(work_ / "NONAME"));
  EXPECT_EQ(is_document_modified(current_document), 1);
}

// Names are full paths: one file is one document however it is spelled,
// and [exist] and %FilePath speak of the same file.
TEST_F(FileLinks, OneFileByTwoSpellingsIsOneDocument) {
  struct CwdGuard {
    fs::path old = fs::current_path();
    ~CwdGuard() { fs::current_path(old); }
  } cwd;
  fs::create_directories(work_ / "sub");
  write(work_ / "one.txt", "1\r\n");
  fs::current_path(work_);
  ASSERT_EQ(run("[e one.txt][line 1]'X'"), 0);
  EXPECT_EQ(current_document->name, path("one.txt"));
  ASSERT_EQ(run("[e ./sub/../one.txt][%p='%FilePath'][exist one.txt]"), 0);
  EXPECT_EQ(document_count, 1);
  EXPECT_EQ(is_document_modified(current_document), 1);
  EXPECT_EQ(in_memory_flag, 1);
  EXPECT_NE(engine_report().find("%p='" + work_.string() + "'"), std::string::npos) << engine_report();
  // [save] under the short spelling is a save under the own name.
  ASSERT_EQ(run("[save one.txt]"), 0);
  EXPECT_EQ(is_document_modified(current_document), 0);
  // A folder or a pattern is a listing, never a document of that name.
  for (const char* name : {"*.txt", "sub", "sub/"}) {
    run(std::string("[e ") + name + "]");
    Document* d = first_document;
    do {
      EXPECT_EQ(d->name.find(name), std::string::npos) << name;
      d = d->next;
    } while (d != first_document);
  }
  EXPECT_FALSE(fs::exists(work_ / "*.txt"));
  // A protected folder refuses its files.
  const int open = document_count;
  ASSERT_EQ(run("[set protectdrive " + path("sub") + "]"), 0);
  EXPECT_EQ(run("[e sub/new.txt]"), 25);
  EXPECT_EQ(document_count, open);
}

TEST_F(FileLinks, FreshResultDocumentReplacesTheOldOneWithoutAsking) {
  // A search result opens without becoming current; [e] goes to it.
  ASSERT_EQ(run("[e .SEARCH][e " + path("n.txt") + "][e .SEARCH][line 1]'old result'"), 0);
  ASSERT_EQ(run("[e " + path("n.txt") + "]"), 0);
  ASSERT_EQ(document_count, 2);
  Document* fresh = open_fresh_document(".SEARCH");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(document_count, 2);
  EXPECT_EQ(fresh->line_count, 1);
  EXPECT_EQ(engine_report().find("old result"), std::string::npos);
  EXPECT_EQ(fresh->flags & DOC_IN_COMMAND_LINE, 0u);
}

TEST_F(FileLinks, InsertAsksForTheNameAndEscapeInsertsNothing) {
  write(work_ / "part.txt", "p1\r\np2\r\n");
  ASSERT_EQ(run("[e " + path("n.txt") + "][line 1]"), 0);
  host.line_answers = {path("part.txt")};
  EXPECT_EQ(run("[insert]"), 0);
  EXPECT_EQ(current_document->line_count, 3);
  EXPECT_EQ(run("[insert]"), 0);  // Esc at the prompt
  EXPECT_EQ(current_document->line_count, 3);
  EXPECT_EQ(run("[insert " + path("missing.txt") + "]"), ERR_BAD_FILE_NAME);
  EXPECT_EQ(host.questions.size(), 2u);
}

// A pid that no process has: a child that ended and was waited for.
long gone_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

void make_old(const fs::path& p) {
  const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, p.c_str(), old_times, 0);
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// A save killed midway leaves its temporary beside the document; the next
// save of that document removes it, but never one a living editor may be
// writing, nor another document's, nor a file without our mark.
TEST_F(FileLinks, SavingRemovesTheTemporariesOfKilledSaves) {
  write(work_ / "doc.txt", "old\r\n");
  const std::string dead = std::to_string(gone_pid()), alive = std::to_string(::getpid());
  const fs::path stale = work_ / (".doc.txt.scrivane-tmp." + dead + ".Qx81Za");
  const fs::path in_flight = work_ / (".doc.txt.scrivane-tmp." + alive + ".Qx81Za");
  const fs::path other = work_ / (".other.txt.scrivane-tmp." + dead + ".Qx81Za");
  const fs::path users = work_ / (".doc.txt." + dead + ".Qx81Za");
  for (const fs::path& p : {stale, in_flight, other, users}) {
    write(p, "half a save");
    make_old(p);
  }
  ASSERT_EQ(run("[e " + path("doc.txt") + "][line 1][begin line]'new '[save]"), 0);
  EXPECT_EQ(read(work_ / "doc.txt"), "new old\r\n");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(in_flight));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(users));
}

// Start-up removes the swap files of editors that were killed; a running
// editor's file and other files stay.
TEST_F(FileLinks, StartRemovesTheSwapFilesOfGoneEditors) {
  const fs::path swap = work_ / "swap";
  fs::create_directories(swap);
  set_swap_folder(swap);
  struct Reset {
    ~Reset() { set_swap_folder({}); }
  } reset;
  const std::string dead = std::to_string(gone_pid()), alive = std::to_string(::getpid());
  const fs::path stale = swap / ("qx" + dead + "_Ab3dE9.QX_");
  const std::vector<fs::path> kept = {swap / ("qx" + alive + "_Ab3dE9.QX_"), swap / "qxAb3dE9.QX_",
                                      swap / ("qx" + dead + "_Ab3dE9.QX_.keep"), swap / "notes.txt"};
  write(stale, std::string(4096, 'p'));
  for (const fs::path& p : kept) write(p, "x");
  restart();
  EXPECT_FALSE(fs::exists(stale));
  for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

// The file log and the main settings file name the files edited, folders,
// sites and passwords: for the user alone, whatever the umask.
TEST_F(FileLinks, SettingsFilesAreForTheUserAlone) {
  const mode_t old_mask = ::umask(022);
  write(work_ / "a.txt", "a\r\n");
  ASSERT_EQ(run("[e " + path("a.txt") + "][save][all quit]"), 0);
  main_ini_write("FtpSite1", "PassWord", "secret");
  ::umask(old_mask);
  EXPECT_EQ(mode_of(work_ / "home" / "FILE.INI"), 0600u);
  EXPECT_EQ(mode_of(work_ / "home" / main_ini_name()), 0600u);
}

}  // namespace
