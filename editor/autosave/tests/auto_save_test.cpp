// Auto-save and crash recovery (an editor killed with SIGKILL after an
// auto-save, then started again), and auto-backup before saves.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor/autosave/auto_backup.h"
#include "editor/autosave/auto_save.h"
#include "editor/command/input_events.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/session/startup.h"
#include "editor/links/main_ini.h"
#include "editor/links/save_quit.h"
#include "editor/tests/engine_fixture.h"
#include "platform/abandoned_files.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/tests/other_user.h"

namespace fs = std::filesystem;

namespace {

std::uint64_t fake_ms = 0;
std::time_t recovery_second() { return 1049566530; }
std::uint64_t fake_clock() { return fake_ms; }

std::string read(const fs::path& p) {
  std::string bytes;
  platform::read_whole_file(p, bytes);
  return bytes;
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.insert(e.path().filename().string());
  return out;
}

class AutoSave : public EngineTest {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("scrivane_autosave_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "sub");
    const char* home = std::getenv("SCRIVANE_HOME");
    old_home_ = home ? home : "";
    ::setenv("SCRIVANE_HOME", (root_ / "home").c_str(), 1);
    old_cwd_ = fs::current_path();
    fs::current_path(root_);
    EngineTest::SetUp();
    fake_ms = 1000000;
    set_editor_clock(fake_clock);
  }
  void TearDown() override {
    EngineTest::TearDown();
    set_editor_clock(nullptr);
    fs::current_path(old_cwd_);
    if (old_home_.empty()) ::unsetenv("SCRIVANE_HOME");
    else ::setenv("SCRIVANE_HOME", old_home_.c_str(), 1);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path autosave_folder() const { return root_ / "home" / "AUTOSAVE"; }
  // Where recovery keeps the files on disk whose names it takes.
  fs::path recovered_folder() const { return root_ / "home" / "state" / "recovered"; }
  // The folders of the editors that auto-saved here: each keeps its list,
  // its lock and (by default) its copies in one of its own.
  std::vector<fs::path> editor_folders() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(autosave_folder(), ec))
      if (e.is_directory()) out.push_back(e.path());
    return out;
  }
  fs::path editor_folder() const {
    const auto all = editor_folders();
    return all.size() == 1 ? all.front() : fs::path();
  }
  fs::path recovery_list() const {
    const fs::path folder = editor_folder();
    return folder.empty() ? folder : folder / "AUTOSAVE.PRO";
  }
  StartupArguments start_with_profile(const std::string& profile_text) {
    std::ofstream(root_ / "test.pro") << profile_text;
    StartupArguments args;
    args.macro_file_name = (root_ / "test.pro").string();
    args.macro_file_given = true;
    return args;
  }
  // Opens a file and types text at the start of its first line.
  void edit(const std::string& path, const std::string& text) {
    ASSERT_NE(edit_document(path), nullptr) << path;
    ASSERT_EQ(run("[cursor data][top][begin line]\"" + text + "\""), 0);
  }
  std::string first_line(Document* doc) { return document_text(doc).front(); }
  // An editor in a child process: it starts with args, makes its edits,
  // and the idle work makes an auto-save pass a minute later; then it runs
  // on until it is killed. Its pid once the pass wrote its recovery list,
  // else -1.
  pid_t editor_running_on(const StartupArguments& args, const std::function<void()>& edits) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      open_startup_files(args);
      edits();
      fake_ms += 61000;
      run_idle_tasks();
      const char done = fs::exists(recovery_list()) ? '1' : '0';
      if (::write(ready[1], &done, 1) != 1) ::_exit(2);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    const bool written = child > 0 && ::read(ready[0], &done, 1) == 1 && done == '1';
    ::close(ready[0]);
    if (child > 0 && !written) kill_editor(child);
    return written ? child : -1;
  }
  // A start in a fresh engine (as a new process has) whose questions are
  // answered Yes.
  void start_again_answering_yes(const StartupArguments& args) {
    shutdown_engine();
    ASSERT_EQ(init_engine('E'), 0);
    host.boxes.clear();
    host.yes_no_answers = {true};
    open_startup_files(args);
  }
  // Ends it the way a crash does.
  static bool kill_editor(pid_t editor) {
    int status = 0;
    return ::kill(editor, SIGKILL) == 0 && ::waitpid(editor, &status, 0) == editor && WIFSIGNALED(status);
  }

  fs::path root_, old_cwd_;
  std::string old_home_;
};

TEST_F(AutoSave, KilledEditorIsOfferedItsAutoSavedTextAtTheNextStart) {
  std::ofstream(root_ / "a.txt") << "first\n";
  std::ofstream(root_ / "sub" / "a.txt") << "second\n";
  const std::string odd = (root_ / "say \"hi\" [1] %x.txt").string();
  std::ofstream(odd) << "third\n";
  const StartupArguments args = start_with_profile("set autosave 1\n");

  // The editor that will be killed edits four documents.
  const pid_t editor = editor_running_on(args, [&] {
    run("[cursor data]\"unsaved words\"");  // into NONAME
    edit((root_ / "a.txt").string(), "A1 ");
    edit((root_ / "sub" / "a.txt").string(), "A2 ");
    edit(odd, "A3 ");
  });
  ASSERT_GT(editor, 0);
  ASSERT_TRUE(kill_editor(editor));
  // Documents whose names end alike have copies of their own.
  const auto copies = names_in(editor_folder());
  EXPECT_TRUE(copies.count("a.txt") && copies.count("a~2.txt")) << ::testing::PrintToString(copies);
  EXPECT_EQ(read(root_ / "a.txt"), "first\n");  // the file itself is untouched
  // The list and the copies hold the user's text: theirs alone.
  EXPECT_EQ(mode_of(recovery_list()), 0600u);
  EXPECT_EQ(mode_of(editor_folder()), 0700u);
  for (const std::string& copy : copies) EXPECT_EQ(mode_of(editor_folder() / copy), 0600u) << copy;

  // The next start offers the recovery and, on Yes, restores the text.
  host.yes_no_answers = {true};
  open_startup_files(args);
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_NE(host.boxes.front().find(message_file_text(118)), std::string::npos) << host.boxes.front();
  Document* a = find_document_by_name((root_ / "a.txt").string());
  Document* sub = find_document_by_name((root_ / "sub" / "a.txt").string());
  Document* q = find_document_by_name(odd);
  Document* noname = find_document_by_name("NONAME");
  ASSERT_TRUE(a && sub && q && noname);
  EXPECT_EQ(first_line(a), "A1 first");
  EXPECT_EQ(first_line(sub), "A2 second");
  EXPECT_EQ(first_line(q), "A3 third");
  EXPECT_EQ(first_line(noname), "unsaved words");
  for (Document* d : {a, sub, q, noname}) EXPECT_TRUE(d->flags & DOC_MODIFIED) << d->name;
  EXPECT_EQ(find_document_by_name(".tmp"), nullptr);
  // The files on disk were kept in the state folder before their names
  // were taken, and the user is told where; no .BAK is written.
  EXPECT_EQ(read(root_ / "a.txt"), "first\n");
  EXPECT_FALSE(fs::exists(root_ / "a.BAK"));
  EXPECT_FALSE(fs::exists(root_ / "sub" / "a.BAK"));
  std::set<std::string> kept;
  for (const std::string& name : names_in(recovered_folder())) kept.insert(read(recovered_folder() / name));
  EXPECT_EQ(kept, (std::set<std::string>{"first\n", "second\n", "third\n"}));
  ASSERT_EQ(host.boxes.size(), 2u);
  for (const std::string& name : names_in(recovered_folder()))
    EXPECT_NE(host.boxes.back().find((recovered_folder() / name).string()), std::string::npos) << host.boxes.back();
  // A normal exit removes the copies and the list.
  exit_editor(-1);
  EXPECT_FALSE(fs::exists(autosave_folder()));
}

// A recovered text once saved is no longer offered: the editor that took
// it saves it, goes on editing and saving, and is killed in turn; the next
// start offers nothing, and the newer text stays on disk.
TEST_F(AutoSave, ARecoveredTextOnceSavedIsNotOfferedAgain) {
  const fs::path a_txt = root_ / "a.txt";
  std::ofstream(a_txt) << "first\n";
  const StartupArguments args = start_with_profile("set autosave 1\n");
  const pid_t editor = editor_running_on(args, [&] { edit(a_txt.string(), "A1 "); });
  ASSERT_GT(editor, 0);
  ASSERT_TRUE(kill_editor(editor));

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t second = ::fork();
  if (second == 0) {
    ::close(ready[0]);
    host.yes_no_answers = {true};
    open_startup_files(args);
    Document* a = edit_document(a_txt.string());
    const bool saved = a && first_line(a) == "A1 first" && run("[save]") == 0 &&
                       run("[cursor data][top][begin line]\"B1 \"[save]") == 0;
    const char done = saved ? '1' : '0';
    if (::write(ready[1], &done, 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char done = 0;
  const bool saved = ::read(ready[0], &done, 1) == 1 && done == '1';
  ::close(ready[0]);
  ASSERT_TRUE(kill_editor(second));
  ASSERT_TRUE(saved);
  EXPECT_EQ(read(a_txt), "B1 A1 first\n");

  host.yes_no_answers = {true};
  open_startup_files(args);
  for (const std::string& box : host.boxes)
    EXPECT_EQ(box.find(message_file_text(118)), std::string::npos) << "offered again: " << box;
  EXPECT_EQ(read(a_txt), "B1 A1 first\n");
  exit_editor(-1);
  EXPECT_FALSE(fs::exists(autosave_folder()));
}

// A save in place that a killed editor cut short left the file's old text
// in the state folder's "saving", with a record of the file. A start that
// cannot ask names both and leaves them; one that can ask puts the old
// text back on Yes, into the same file (its other name sees it), keeping
// the cut file in "recovered" and saying where.
TEST_F(AutoSave, ASaveInPlaceCutShortIsPutBackAtTheNextStart) {
  const fs::path target = root_ / "linked.txt";
  std::ofstream(target) << "new te";  // as the killed save left it
  fs::create_hard_link(target, root_ / "second-name.txt");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const fs::path saving = root_ / "home" / "state" / "saving";
  fs::create_directories(saving);
  ::chmod(saving.c_str(), 0700);
  const fs::path copy = saving / ("linked.txt." + std::to_string(dead) + "-Ab12Cd");
  std::ofstream(copy) << "old text\n";
  std::ofstream(copy.string() + ".target") << st.st_dev << " " << st.st_ino << "\n" << target.string() << "\n";
  fs::last_write_time(copy, fs::file_time_type::clock::now() - std::chrono::hours(1));
  // A copy whose save is still running (locked), and one without a record
  // (killed before it touched its file), are never offered.
  fs::path running;
  const int lock = platform::create_locked_work_file(saving, "other.txt.", "", running);
  ASSERT_GE(lock, 0);
  std::ofstream(running.string() + ".target") << "1 2\n" << (root_ / "other.txt").string() << "\n";
  const fs::path unrecorded = saving / ("half.txt." + std::to_string(dead) + "-Zz98Yy");
  std::ofstream(unrecorded) << "half";
  fs::last_write_time(unrecorded, fs::file_time_type::clock::now() - std::chrono::hours(1));

  const StartupArguments args = start_with_profile("\n");
  host.unattended = true;
  open_startup_files(args);
  ASSERT_EQ(host.boxes.size(), 1u) << ::testing::PrintToString(host.boxes);
  EXPECT_NE(host.boxes[0].find(target.string()), std::string::npos) << host.boxes[0];
  EXPECT_NE(host.boxes[0].find(copy.string()), std::string::npos) << host.boxes[0];
  EXPECT_EQ(read(target), "new te");
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(unrecorded)) << "never needed: its file was not touched";
  exit_editor(-1);

  shutdown_engine();
  ASSERT_EQ(init_engine('E'), 0);
  host.unattended = false;
  host.boxes.clear();
  host.yes_no_answers = {true};
  open_startup_files(args);
  EXPECT_EQ(read(target), "old text\n");
  EXPECT_EQ(read(root_ / "second-name.txt"), "old text\n");
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(copy.string() + ".target"));
  EXPECT_TRUE(fs::exists(running)) << "a running save's copy stays";
  const auto kept = names_in(recovered_folder());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read(recovered_folder() / *kept.begin()), "new te");
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_NE(host.boxes.back().find((recovered_folder() / *kept.begin()).string()), std::string::npos)
      << host.boxes.back();
  ::close(lock);
  exit_editor(-1);
}

// Two editors with one settings folder: one that runs on with its copies
// (a child process, killed later), and the program started in batch runs
// beside it, as well as a start that can ask.
TEST_F(AutoSave, ARunningEditorsCopiesAreItsOwnAndOfferedOnlyOnceItEnded) {
  std::ofstream(root_ / "a.txt") << "first\n";
  std::ofstream(root_ / "other.txt") << "other\n";
  const StartupArguments args = start_with_profile("set autosave 1\n");
  const pid_t editor = editor_running_on(args, [&] { edit((root_ / "a.txt").string(), "A1 "); });
  ASSERT_GT(editor, 0);
  const fs::path mine = editor_folder();
  const auto files = names_in(mine);
  const std::string list = read(mine / "AUTOSAVE.PRO");
  const auto untouched = [&] { return names_in(mine) == files && read(mine / "AUTOSAVE.PRO") == list; };
  // The program in a batch run; what it printed in err.
  const auto batch_run = [&](std::string& err) {
    const std::string command = "cd '" + root_.string() + "' && timeout 60 " SCRIVANE_BIN_DIR "/scrivane /B '/P=" +
                                (root_ / "test.pro").string() + "' '/D=[all quit]' other.txt >out 2>err </dev/null";
    const int status = std::system(command.c_str());
    err = read(root_ / "err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };

  // While it runs, a batch run neither asks about its copies nor removes
  // them, and a start that can ask is not offered them.
  std::string err;
  EXPECT_EQ(batch_run(err), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_TRUE(untouched()) << ::testing::PrintToString(names_in(mine));
  host.yes_no_answers = {true};
  open_startup_files(args);
  EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
  exit_editor(-1);
  EXPECT_TRUE(untouched());

  // It ends without a normal end. A batch run has nobody to answer the
  // question: the copies wait for a start that can.
  ASSERT_TRUE(kill_editor(editor));
  EXPECT_EQ(batch_run(err), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_TRUE(untouched());

  // The next start that can ask offers them; its normal end removes them.
  start_again_answering_yes(args);
  ASSERT_EQ(host.boxes.size(), 2u) << "the question, and where a.txt on disk went";
  Document* a = find_document_by_name((root_ / "a.txt").string());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(first_line(a), "A1 first");
  exit_editor(-1);
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_FALSE(fs::exists(autosave_folder()));
}

// An editor that turned auto-save on only after its start (a /D= command,
// or [set autosave] during the session) and was killed: the next start
// offers its copy whatever auto-save is set to now, and its normal end,
// with auto-save still off, removes what it took.
TEST_F(AutoSave, CopiesAreOfferedWhateverAutoSaveIsSetToNow) {
  struct Way {
    const char* how;
    const char* startup;  // the /D= command
    const char* during;   // a command of the session
  };
  for (const Way& way : {Way{"/D=", "[set autosave 1]", ""}, Way{"during the session", "", "[set autosave 1]"}}) {
    SCOPED_TRACE(way.how);
    std::ofstream(root_ / "as.txt") << "disk\n";
    StartupArguments args = start_with_profile("");
    args.startup_command = way.startup;
    const pid_t editor = editor_running_on(args, [&] {
      if (*way.during) run(way.during);
      edit((root_ / "as.txt").string(), "A1 ");
    });
    ASSERT_GT(editor, 0);
    ASSERT_TRUE(kill_editor(editor));
    start_again_answering_yes(start_with_profile(""));
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_NE(host.boxes.front().find(message_file_text(118)), std::string::npos) << host.boxes.front();
    Document* as = find_document_by_name((root_ / "as.txt").string());
    ASSERT_NE(as, nullptr);
    EXPECT_EQ(first_line(as), "A1 disk");
    exit_editor(-1);
    EXPECT_FALSE(fs::exists(autosave_folder()));
    shutdown_engine();
    ASSERT_EQ(init_engine('E'), 0);
    set_editor_clock(fake_clock);
  }
}

// Only what an editor made is offered: a recovery list's line whose copy
// is a link in the editor's folder, or a file outside it, brings nothing
// back, opens nothing, keeps no file on disk aside, and the end removes
// neither the link nor what it points at.
TEST_F(AutoSave, OnlyCopiesProvenTheEditorsOwnAreOffered) {
  std::ofstream(root_ / "a.txt") << "first\n";
  std::ofstream(root_ / "b.txt") << "second\n";
  std::ofstream(root_ / "secret.txt") << "secret\n";
  std::ofstream(root_ / "outside.txt") << "outside\n";
  const StartupArguments args = start_with_profile("set autosave 1\n");
  const pid_t editor = editor_running_on(args, [&] {
    edit((root_ / "a.txt").string(), "A ");
    edit((root_ / "b.txt").string(), "B ");
  });
  ASSERT_GT(editor, 0);
  ASSERT_TRUE(kill_editor(editor));
  const fs::path folder = editor_folder();
  fs::remove(folder / "b.txt");
  fs::create_symlink(root_ / "secret.txt", folder / "b.txt");
  std::ofstream(recovery_list(), std::ios::app)
      << "  [e \"" << (root_ / "outside.txt").string() << "\"][n \"" << (root_ / "c.txt").string() << "\"]\r\n";
  start_again_answering_yes(args);
  Document* a = find_document_by_name((root_ / "a.txt").string());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(first_line(a), "A first");
  for (const char* name : {"b.txt", "c.txt", "secret.txt", "outside.txt"})
    EXPECT_EQ(find_document_by_name((root_ / name).string()), nullptr) << name;
  std::set<std::string> kept;
  for (const std::string& name : names_in(recovered_folder())) kept.insert(read(recovered_folder() / name));
  EXPECT_EQ(kept, std::set<std::string>{"first\n"});
  exit_editor(-1);
  EXPECT_TRUE(fs::is_symlink(folder / "b.txt"));
  EXPECT_EQ(read(root_ / "secret.txt"), "secret\n");
  EXPECT_EQ(read(root_ / "outside.txt"), "outside\n");
  EXPECT_EQ(read(root_ / "b.txt"), "second\n");
}

// A crash, then a start in a process of its own with a fresh engine that
// is answered Yes: the recovered texts take their names, but no file of
// the user's is replaced or made. Files named as the list's old ".BAK"
// copies are the user's own and stay as they were; what was on disk goes
// to the state folder under names made anew, the user's alone, and the
// box after the recovery says where.
TEST_F(AutoSave, RecoveryReplacesNoFileOfTheUsersAndSaysWhereTheFilesOnDiskWent) {
  std::ofstream(root_ / "a.txt") << "on disk\n";
  std::ofstream(root_ / "a.BAK") << "my own backup\n";
  std::ofstream(root_ / "b.txt") << "b on disk\n";
  ASSERT_EQ(::symlink((root_ / "b.txt").c_str(), (root_ / "b.BAK").c_str()), 0);  // a link of the user's
  std::ofstream(root_ / "c") << "c on disk\n";
  std::ofstream(root_ / "c.BAK") << "c's own backup\n";
  const StartupArguments args = start_with_profile("set autosave 1\n");
  const pid_t editor = editor_running_on(args, [&] {
    edit((root_ / "a.txt").string(), "A ");
    edit((root_ / "b.txt").string(), "B ");
    edit((root_ / "c").string(), "C ");
  });
  ASSERT_GT(editor, 0);
  ASSERT_TRUE(kill_editor(editor));
  ASSERT_NE(read(recovery_list()).find("a.BAK"), std::string::npos) << "the list keeps its old form";
  // A copy an earlier recovery kept there under the name this one's copy
  // would take (the same second) is not written over either.
  fs::create_directories(recovered_folder());
  ::chmod(recovered_folder().c_str(), 0700);
  std::tm local{};
  const std::time_t when = recovery_second();
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  const fs::path taken = recovered_folder() / ("a." + std::string(stamp) + ".txt");
  std::ofstream(taken) << "an earlier recovery\n";
  const pid_t start = ::fork();
  if (start == 0) {
    shutdown_engine();
    if (init_engine('E') != 0) ::_exit(3);
    backup_clock = recovery_second;
    host.boxes.clear();
    host.yes_no_answers = {true};
    open_startup_files(args);
    std::ofstream out(root_ / "boxes");
    for (const std::string& box : host.boxes) out << box << "\n--\n";
    for (const char* name : {"a.txt", "b.txt", "c"}) {
      Document* d = find_document_by_name((root_ / name).string());
      out << name << "=" << (d ? first_line(d) : "?") << "\n";
    }
    out.close();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(start, &status, 0), start);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string boxes = read(root_ / "boxes");
  EXPECT_NE(boxes.find("a.txt=A on disk"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("b.txt=B b on disk"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("c=C c on disk"), std::string::npos) << boxes;
  // Nothing of the user's changed, and nothing was made beside the files.
  EXPECT_EQ(read(root_ / "a.txt"), "on disk\n");
  EXPECT_EQ(read(root_ / "a.BAK"), "my own backup\n");
  EXPECT_TRUE(fs::is_symlink(root_ / "b.BAK"));
  EXPECT_EQ(read(root_ / "b.txt"), "b on disk\n");
  EXPECT_EQ(read(root_ / "c.BAK"), "c's own backup\n");
  // The files on disk are in the state folder, each once, the user's alone,
  // and the box names each copy.
  EXPECT_EQ(read(taken), "an earlier recovery\n");
  fs::remove(taken);
  EXPECT_TRUE(fs::exists(recovered_folder() / ("a." + std::string(stamp) + "~2.txt")));
  std::multiset<std::string> kept;
  for (const std::string& name : names_in(recovered_folder())) {
    kept.insert(read(recovered_folder() / name));
    EXPECT_EQ(mode_of(recovered_folder() / name), 0600u) << name;
    EXPECT_NE(boxes.find((recovered_folder() / name).string()), std::string::npos) << name << "\n" << boxes;
  }
  EXPECT_EQ(kept, (std::multiset<std::string>{"on disk\n", "b on disk\n", "c on disk\n"}));
  EXPECT_EQ(mode_of(recovered_folder()), 0700u);
}

TEST_F(AutoSave, RecoveryIsOnlyReadFromTheUsersOwnFolder) {
  // A recovery list left in the current folder is never offered, even when
  // the copies go there.
  fs::create_directories(root_ / "AUTOSAVE");
  std::ofstream(root_ / "AUTOSAVE" / "AUTOSAVE.PRO") << "def herecover=\r\n  [e \"/etc/passwd\"]\r\n";
  host.yes_no_answers = {true};
  open_startup_files(start_with_profile("set autosave 1 LOCAL\n"));
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(find_document_by_name("/etc/passwd"), nullptr);
  // The copies go to the named folder, the list to the user's own.
  edit((root_ / "sub" / "n.txt").string(), "x");
  ASSERT_EQ(auto_save_documents(1), 0);
  ASSERT_TRUE(fs::exists(recovery_list()));
  const fs::path copy = root_ / "AUTOSAVE" / editor_folder().filename() / "n.txt";
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_NE(read(recovery_list()).find(copy.string()), std::string::npos);
  // A normal end removes them, and nothing it did not write.
  exit_editor(-1);
  EXPECT_FALSE(fs::exists(copy.parent_path()));
  EXPECT_TRUE(fs::exists(root_ / "AUTOSAVE" / "AUTOSAVE.PRO"));
}

TEST_F(AutoSave, TheListFollowsSavesAndClosesAndSkipsEmptyDocuments) {
  startup_files_opened = true;  // the idle work runs once a start is done
  ASSERT_EQ(run("[set autosave 5]"), 0);
  edit((root_ / "one.txt").string(), "1");
  edit((root_ / "two.txt").string(), "2");
  ASSERT_NE(edit_document((root_ / "empty.txt").string()), nullptr);
  ASSERT_EQ(run("[cursor data]\"x\"[rubout]"), 0);  // modified, but no text
  // Not due yet; then due.
  run_idle_tasks();
  EXPECT_FALSE(fs::exists(recovery_list()));
  fake_ms += 5 * 60000 + 1000;
  run_idle_tasks();
  std::string list = read(recovery_list());
  EXPECT_NE(list.find("one.txt"), std::string::npos);
  EXPECT_NE(list.find("two.txt"), std::string::npos);
  EXPECT_EQ(list.find("empty.txt"), std::string::npos);
  ASSERT_EQ(run("[e " + (root_ / "one.txt").string() + "][save]"), 0);
  list = read(recovery_list());
  EXPECT_EQ(list.find("one.txt"), std::string::npos);
  EXPECT_NE(list.find("two.txt"), std::string::npos);
  host.key_answers = {'Y'};
  ASSERT_EQ(run("[e " + (root_ / "two.txt").string() + "][q]"), 0);
  EXPECT_FALSE(fs::exists(recovery_list()));
}

TEST_F(AutoSave, RemoteNameWithLeadingDotIsCopiedBehindAnAt) {
  ASSERT_EQ(run("[set autosave 1]"), 0);
  edit((root_ / "x.txt").string(), "remote");
  current_document->name = "FTP://host/home/.profile";
  ASSERT_EQ(auto_save_documents(1), 0);
  EXPECT_TRUE(fs::exists(editor_folder() / "@.profile"));
  const std::string list = read(recovery_list());
  EXPECT_EQ(list.find("[copy"), std::string::npos);
  EXPECT_NE(list.find("[n \"FTP://host/home/.profile\"]"), std::string::npos) << list;
}

// A folder other users may write ("shared", sticky like /tmp) beside the
// user's own files ("precious"); the second account acts through setpriv.
class SharedAutoSave : public AutoSave {
 protected:
  void SetUp() override {
    AutoSave::SetUp();
    if (const std::string why = platform_test::other_user_missing(); !why.empty()) GTEST_SKIP() << why;
    fs::create_directory(shared());
    ASSERT_EQ(::chmod(shared().c_str(), 01777), 0);
    fs::create_directory(precious());
    std::ofstream(precious() / "report.txt") << "precious\n";
    std::ofstream(precious() / "notes.txt") << "notes\n";
    std::ofstream(root_ / "report.txt") << "report\n";
    startup_files_opened = true;  // the idle work runs once a start is done
  }
  fs::path shared() const { return root_ / "shared"; }
  fs::path precious() const { return root_ / "precious"; }
  // Types into the user's document and lets the auto-save pass come.
  void type_and_wait(const std::string& text) {
    edit((root_ / "report.txt").string(), text);
    fake_ms += 61000;
    run_idle_tasks();
  }
  void expect_precious_kept() const {
    EXPECT_EQ(names_in(precious()), (std::set<std::string>{"notes.txt", "report.txt"}));
    EXPECT_EQ(read(precious() / "report.txt"), "precious\n");
    EXPECT_EQ(read(precious() / "notes.txt"), "notes\n");
    EXPECT_EQ(mode_of(precious()), 0755u);
  }
};

// The other account made the auto-save folder: it is not used, and the
// user is told which folder and why; nothing is written, chmodded or
// removed anywhere.
TEST_F(SharedAutoSave, AnotherUsersAutoSaveFolderIsRefusedAndNamed) {
  ASSERT_TRUE(platform_test::as_other_user("mkdir -m 0777 " + (shared() / "AUTOSAVE").string()));
  ASSERT_EQ(run("[set autosave 1 " + shared().string() + "]"), 0);
  type_and_wait("typed ");
  EXPECT_TRUE(names_in(shared() / "AUTOSAVE").empty());
  ASSERT_EQ(host.file_failures.size(), 1u);
  EXPECT_NE(host.file_failures[0].find((shared() / "AUTOSAVE").string()), std::string::npos) << host.file_failures[0];
  type_and_wait("again ");
  EXPECT_EQ(host.file_failures.size(), 1u) << "said once";
  exit_editor(-1);
  EXPECT_TRUE(fs::is_directory(shared() / "AUTOSAVE"));
  EXPECT_EQ(mode_of(shared() / "AUTOSAVE"), 0777u);
  expect_precious_kept();
}

// The copies folder is the user's, in a folder the other account owns:
// after the first pass it renames it and puts links in its place that
// lead into the user's folder. No later pass and no end follows them.
TEST_F(SharedAutoSave, ACopiesFolderSwappedForLinksTakesNothing) {
  const fs::path drop = shared() / "drop";
  ASSERT_TRUE(platform_test::as_other_user("mkdir -m 0777 " + drop.string()));
  ASSERT_EQ(run("[set autosave 1 " + drop.string() + "]"), 0);
  type_and_wait("typed ");
  const fs::path copy = drop / "AUTOSAVE" / editor_folder().filename() / "report.txt";
  ASSERT_EQ(read(copy), "typed report\n");
  EXPECT_EQ(mode_of(copy), 0600u);
  EXPECT_EQ(mode_of(copy.parent_path()), 0700u);
  const std::string id = editor_folder().filename().string();
  ASSERT_TRUE(platform_test::as_other_user("mv " + (drop / "AUTOSAVE").string() + " " + (drop / "old").string() +
                                           " && mkdir -m 0777 " + (drop / "fake").string() + " && ln -s " +
                                           precious().string() + " " + (drop / "fake" / id).string() + " && ln -s fake " +
                                           (drop / "AUTOSAVE").string()));
  type_and_wait("more ");
  EXPECT_FALSE(host.file_failures.empty());
  exit_editor(-1);
  expect_precious_kept();
  EXPECT_EQ(read(drop / "old" / id / "report.txt"), "typed report\n") << "the copy stays where the user's folder went";
}

std::time_t backup_now = 1049566530;
std::time_t stepping_clock() { return backup_now; }

class AutoBackup : public AutoSave {
 protected:
  void SetUp() override {
    AutoSave::SetUp();
    backup_clock = stepping_clock;
    std::ofstream(root_ / "a.txt") << "v0\n";
  }
  void save_again(const std::string& text) {
    backup_now += 60;
    ASSERT_EQ(run("[e " + (root_ / "a.txt").string() + "][cursor data][top][begin line][erase end line]\"" + text + "\"[save]"), 0);
  }
};

TEST_F(AutoBackup, VersionsAreKeptBelowTheLimitNewestFirst) {
  ASSERT_EQ(run("[set autobackup version " + (root_ / "bk").string() + " 2]"), 0);
  EXPECT_EQ(main_ini_string("AUTOBACKUP", "TYPE"), "3");
  EXPECT_EQ(main_ini_string("AUTOBACKUP", "MAXFILENO"), "2");
  save_again("v1");
  save_again("v2");
  save_again("v3");
  const auto kept = names_in(root_ / "bk");
  ASSERT_EQ(kept.size(), 2u) << ::testing::PrintToString(kept);
  // The newest two versions: the texts of the second and third saves' targets.
  std::vector<std::string> texts;
  for (const std::string& n : kept) texts.push_back(read(root_ / "bk" / n).substr(0, 2));
  EXPECT_EQ(texts, (std::vector<std::string>{"v1", "v2"}));
  EXPECT_EQ(kept.begin()->substr(0, 2), "a.");
  EXPECT_EQ(kept.begin()->substr(kept.begin()->size() - 4), ".txt");
}

// The backup folder must be the user's own: one the other account made is
// refused when named and when read from the settings; one of the user's
// that the other account renames and replaces by a link is not followed.
// The saves go on; the user's files elsewhere keep their bytes and places.
TEST_F(AutoBackup, ABackupFolderAnotherUserControlsIsNotUsed) {
  if (const std::string why = platform_test::other_user_missing(); !why.empty()) GTEST_SKIP() << why;
  const fs::path shared = root_ / "shared", theirs = shared / "bk", drop = shared / "drop";
  const fs::path precious = root_ / "precious";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  fs::create_directory(precious);
  std::ofstream(precious / "a.2003-04-05-061530.txt") << "mine\n";
  ASSERT_TRUE(platform_test::as_other_user("mkdir -m 0777 " + theirs.string() + " " + drop.string()));

  ASSERT_EQ(run("[set autobackup version " + theirs.string() + " 5]"), 0);
  EXPECT_EQ(main_ini_string("AUTOBACKUP", "TYPE"), "0");
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_NE(host.boxes.back().find(theirs.string()), std::string::npos) << host.boxes.back();
  main_ini_write("AUTOBACKUP", "TYPE", "3");
  main_ini_write("AUTOBACKUP", "PATH", theirs.string());
  load_backup_settings();
  save_again("v1");
  EXPECT_TRUE(names_in(theirs).empty());
  EXPECT_EQ(read(root_ / "a.txt").substr(0, 2), "v1") << "the save itself goes on";
  EXPECT_EQ(message_line.shown.rfind("[autobackup] " + root_.string().substr(0, 20), 0), 0u) << message_line.shown;

  // A folder of the user's in the other account's folder: used, until it
  // is swapped for a link to the user's files.
  ASSERT_EQ(run("[set autobackup version " + (drop / "mine").string() + " 1]"), 0);
  save_again("v2");
  ASSERT_EQ(names_in(drop / "mine").size(), 1u);
  EXPECT_EQ(mode_of(drop / "mine"), 0700u);
  ASSERT_TRUE(platform_test::as_other_user("mv " + (drop / "mine").string() + " " + (drop / "old").string() +
                                           " && ln -s " + precious.string() + " " + (drop / "mine").string()));
  save_again("v3");
  save_again("v4");
  EXPECT_EQ(names_in(precious), std::set<std::string>{"a.2003-04-05-061530.txt"});
  EXPECT_EQ(read(precious / "a.2003-04-05-061530.txt"), "mine\n");
  EXPECT_EQ(mode_of(precious), 0755u);
  EXPECT_EQ(names_in(drop / "old").size(), 1u);
}

TEST_F(AutoBackup, ByDefaultVersionsGoToTheUsersStateFolderForThemAlone) {
  save_again("v1");
  save_again("v2");
  // SCRIVANE_HOME stands for the user's folders here.
  const fs::path bk = root_ / "home" / "state" / "backup";
  const auto kept = names_in(bk);
  ASSERT_EQ(kept.size(), 2u) << ::testing::PrintToString(kept);
  EXPECT_EQ(mode_of(bk), 0700u);
  for (const std::string& n : kept) EXPECT_EQ(mode_of(bk / n), 0600u) << n;
  EXPECT_FALSE(fs::exists(platform::temp_folder() / "backup" / *kept.begin()));
}

TEST_F(AutoBackup, VersionsAreKeptBelowTheTotalSizeAndATooLargeFileKeepsThem) {
  const fs::path bk = root_ / "bk";
  ASSERT_EQ(run("[set autobackup version " + bk.string() + " 100]"), 0);
  main_ini_write("AUTOBACKUP", "MAXSIZE", "1");  // MB
  load_backup_settings();
  // A file of 300 KB whose first line each save changes.
  const std::string kilobyte = std::string(1023, 'x') + "\n";
  std::string body = "v0\n";
  for (int i = 0; i < 300; ++i) body += kilobyte;
  std::ofstream(root_ / "a.txt", std::ios::binary) << body;
  for (const char* v : {"v1", "v2", "v3", "v4", "v5"}) save_again(v);
  // Three versions fit below 1 MB: the newest three.
  const auto kept = names_in(bk);
  ASSERT_EQ(kept.size(), 3u) << ::testing::PrintToString(kept);
  std::vector<std::string> texts;
  for (const std::string& n : kept) texts.push_back(read(bk / n).substr(0, 3));
  EXPECT_EQ(texts, (std::vector<std::string>{"v2\n", "v3\n", "v4\n"}));
  // A file larger than the whole bound gets no backup and removes none.
  std::string large;
  for (int i = 0; i < 2048; ++i) large += kilobyte;
  std::ofstream(root_ / "b.txt", std::ios::binary) << large;
  backup_now += 60;
  ASSERT_EQ(run("[e " + (root_ / "b.txt").string() + "][cursor data][top]\"b\"[save]"), 0);
  EXPECT_EQ(names_in(bk), kept);
  EXPECT_EQ(read(root_ / "b.txt").substr(0, 3), "bxx");
}

// Only backups the editor made and can still prove are pruned or counted:
// files of the user's with names of any length that look like versions or
// .BAK copies stay, and so does a backup of ours that the user changed.
TEST_F(AutoBackup, OnlyTheEditorsOwnUnchangedBackupsArePrunedOrCounted) {
  const fs::path bk = root_ / "bk";
  fs::create_directories(bk);
  std::set<std::string> users;
  for (int length : {110, 127, 128, 200, 255}) {
    const std::string stem(static_cast<std::size_t>(length - 22), 's');
    users.insert(stem + ".2001-01-01-00000" + std::to_string(length % 10) + ".txt");
  }
  users.insert(std::string(251, 'b') + ".BAK");
  users.insert("a.2001-01-01-000000.txt");
  for (const std::string& name : users) std::ofstream(bk / name) << "the user's";
  ASSERT_EQ(run("[set autobackup version " + bk.string() + " 2]"), 0);
  save_again("v1");
  save_again("v2");
  // The user adds a line to the older of the two backups: no longer ours.
  fs::path changed;
  for (const std::string& n : names_in(bk))
    if (!users.count(n) && read(bk / n) == "v0\n") changed = bk / n;
  ASSERT_FALSE(changed.empty());
  std::ofstream(changed, std::ios::app) << "mine now\n";
  save_again("v3");
  save_again("v4");
  std::vector<std::string> ours;
  for (const std::string& n : names_in(bk)) {
    if (users.count(n)) { EXPECT_EQ(read(bk / n), "the user's") << n; }
    else if (bk / n != changed) ours.push_back(read(bk / n));
  }
  EXPECT_EQ(read(changed), "v0\nmine now\n");
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(ours, (std::vector<std::string>{"v2\n", "v3\n"}));
  for (const std::string& name : users) EXPECT_TRUE(fs::exists(bk / name)) << name;
}

TEST_F(AutoBackup, OffAndOnNestAndBakGoesBesideTheFile) {
  ASSERT_EQ(run("[set autobackup bak]"), 0);
  save_again("v1");
  EXPECT_EQ(read(root_ / "a.txt.BAK"), "v0\n");
  ASSERT_EQ(run("[set autobackup off][set autobackup off][set autobackup on]"), 0);
  EXPECT_EQ(backup_settings.type, 0);
  save_again("v2");
  EXPECT_EQ(read(root_ / "a.txt.BAK"), "v0\n");
  ASSERT_EQ(run("[set autobackup on]"), 0);
  EXPECT_EQ(backup_settings.type, 1);
  EXPECT_EQ(main_ini_string("AUTOBACKUP", "TYPE"), "1");
  SystemVariable* row = find_system_variable("AutoBackup");
  read_system_variable(*row);
  EXPECT_EQ(row->number, 1);
  EXPECT_EQ(run("[set autobackup version]"), ERR_BAD_COMMAND);
  EXPECT_EQ(run("[set autobackup sometimes]"), ERR_BAD_COMMAND);
}

// The stat of a name, zeroed when it has none.
struct stat stat_of(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) st = {};
  return st;
}

// An access list naming another user (user::rw- user:65534:rw- group::r--
// mask::rw- other::r--, as setfacl writes it); false where the file system
// takes none.
const unsigned char kAcl[] = {2, 0, 0, 0, 1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff, 2, 0, 6, 0, 0xfe, 0xff, 0, 0,
                              4, 0, 4, 0, 0xff, 0xff, 0xff, 0xff, 0x10, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,
                              0x20, 0, 4, 0, 0xff, 0xff, 0xff, 0xff};
bool give_acl(const fs::path& p) {
  return ::setxattr(p.c_str(), "system.posix_acl_access", kAcl, sizeof kAcl, 0) == 0;
}
std::string acl_of(const fs::path& p) {
  char got[256];
  const ssize_t n = ::getxattr(p.c_str(), "system.posix_acl_access", got, sizeof got);
  return n > 0 ? std::string(got, static_cast<std::size_t>(n)) : std::string();
}

// What the editor left of its temporaries in a folder.
std::vector<std::string> temporaries_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const std::string& n : names_in(folder))
    if (n.find(".scrivane-tmp.") != std::string::npos) out.push_back(n);
  return out;
}

class BackupByRename : public AutoBackup {
 protected:
  // Opens (or returns to) the file, puts text on its first line and saves.
  void save_file(const fs::path& file, const std::string& text) {
    backup_now += 60;
    ASSERT_EQ(run("[e " + file.string() + "][cursor data][top][begin line][erase end line]\"" + text + "\"[save]"), 0);
  }
  // The one backup in folder whose text is text.
  fs::path backup_holding(const fs::path& folder, const std::string& text) {
    fs::path found;
    for (const std::string& n : names_in(folder))
      if (n.find(".scrivane-tmp.") == std::string::npos && fs::is_regular_file(folder / n) && read(folder / n) == text)
        found = folder / n;
    return found;
  }
};

// A file with one name saved by rename: its old version is kept without
// being copied (the backup is the old file itself), for the user alone
// (0600, no access list) while the file keeps its mode and access list,
// and the file and its backup never share an inode. Each type, twice, so
// that types 1 and 2 replace their own last backup.
TEST_F(BackupByRename, TheOldFileItselfIsKeptForTheUserAlone) {
  struct Case {
    const char* what;
    const char* setting;  // the folder appended when it ends in a blank
    const char* folder;   // where the backups go, below root_
  };
  for (const Case& c : {Case{"beside the file", "[set autobackup bak]", "t1"},
                        Case{"last version in the folder", "[set autobackup bak ", "bk2"},
                        Case{"versions in the folder", "[set autobackup version ", "bk3"}}) {
    SCOPED_TRACE(c.what);
    const fs::path folder = root_ / c.folder, file = root_ / "t1" / (std::string(c.folder) + ".txt");
    fs::create_directories(file.parent_path());
    std::string setting = c.setting;
    if (setting.back() == ' ') setting += folder.string() + " 5]";
    ASSERT_EQ(run(setting), 0);
    std::ofstream(file) << "v0\n";
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const bool acl = give_acl(file);
    const unsigned mode = mode_of(file);
    for (const char* next : {"v1", "v2"}) {
      const struct stat before = stat_of(file);
      const std::string old_text = read(file);
      save_file(file, next);
      EXPECT_EQ(read(file), std::string(next) + "\n");
      const fs::path backup = backup_holding(folder, old_text);
      ASSERT_FALSE(backup.empty()) << old_text;
      const struct stat kept = stat_of(backup), live = stat_of(file);
      EXPECT_EQ(kept.st_ino, before.st_ino) << "the old file itself, not a copy";
      EXPECT_NE(kept.st_ino, live.st_ino);
      EXPECT_EQ(live.st_nlink, 1u);
      EXPECT_EQ(kept.st_nlink, 1u);
      EXPECT_EQ(mode_of(backup), 0600u);
      EXPECT_EQ(acl_of(backup), "");
      EXPECT_EQ(mode_of(file), mode);
      if (acl) { EXPECT_EQ(acl_of(file), std::string(reinterpret_cast<const char*>(kAcl), sizeof kAcl)); }
    }
    EXPECT_EQ(temporaries_in(folder), std::vector<std::string>{});
    EXPECT_EQ(temporaries_in(file.parent_path()), std::vector<std::string>{});
    // Types 1 and 2 keep the newest version alone; type 3 both.
    EXPECT_EQ(backup_holding(folder, "v0\n").empty(), std::string(c.folder) != "bk3");
  }
}

int refuse_exchange(int, const char*, int, const char*) {
  errno = EINVAL;
  return -1;
}

// Where the old file cannot be the backup, it is copied as before: a file
// system without the swap of two names, a file with a second name (saved
// in place). The file saved, the backup the old text, the user's alone, no
// inode shared and nothing left behind.
TEST_F(BackupByRename, WhereTheOldFileCannotBeTheBackupItIsCopied) {
  const fs::path bk = root_ / "bk";
  ASSERT_EQ(run("[set autobackup version " + bk.string() + " 20]"), 0);
  struct Case {
    const char* what;
    bool no_exchange, second_name;
  };
  for (const Case& c : {Case{"no swap on this file system", true, false}, Case{"a second name", false, true}}) {
    SCOPED_TRACE(c.what);
    const fs::path file = root_ / (std::string(c.second_name ? "linked" : "plain") + ".txt");
    std::ofstream(file) << "old " << c.what << "\n";
    if (c.second_name) fs::create_hard_link(file, root_ / "other-name.txt");
    const struct stat before = stat_of(file);
    backup_exchange = c.no_exchange ? refuse_exchange : nullptr;
    save_file(file, "new");
    backup_exchange = nullptr;
    EXPECT_EQ(read(file), "new\n");
    const fs::path backup = backup_holding(bk, "old " + std::string(c.what) + "\n");
    ASSERT_FALSE(backup.empty());
    EXPECT_NE(stat_of(backup).st_ino, before.st_ino);
    EXPECT_NE(stat_of(backup).st_ino, stat_of(file).st_ino);
    EXPECT_EQ(mode_of(backup), 0600u);
    if (c.second_name) {
      EXPECT_EQ(stat_of(file).st_ino, before.st_ino) << "saved in place";
      EXPECT_EQ(read(root_ / "other-name.txt"), "new\n");
    }
    EXPECT_EQ(temporaries_in(bk), std::vector<std::string>{});
    EXPECT_EQ(temporaries_in(root_), std::vector<std::string>{});
  }
}

// A backup folder on another file system than the file (memory, here)
// gets a copy; the save itself is as on one.
TEST_F(BackupByRename, ABackupFolderOnAnotherFileSystemGetsACopy) {
  if (!fs::is_directory("/dev/shm") || stat_of("/dev/shm").st_dev == stat_of(root_).st_dev)
    GTEST_SKIP() << "no file system apart from " << root_ << " to put the backups on (/dev/shm)";
  // A folder made new for this test: /dev/shm is shared, so no fixed name.
  std::string pattern = "/dev/shm/scrivane_backups_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path bk = pattern;
  std::error_code ec;
  ASSERT_EQ(run("[set autobackup version " + bk.string() + " 20]"), 0);
  const fs::path file = root_ / "a.txt";
  const struct stat before = stat_of(file);
  save_file(file, "v1");
  save_file(file, "v2");
  EXPECT_EQ(read(file), "v2\n");
  const fs::path first = backup_holding(bk, "v0\n"), second = backup_holding(bk, "v1\n");
  EXPECT_FALSE(first.empty());
  EXPECT_FALSE(second.empty());
  EXPECT_EQ(mode_of(first), 0600u);
  EXPECT_NE(stat_of(first).st_ino, before.st_ino);
  EXPECT_EQ(temporaries_in(bk), std::vector<std::string>{});
  EXPECT_EQ(temporaries_in(root_), std::vector<std::string>{});
  fs::remove_all(bk, ec);
}

TEST_F(AutoBackup, DialogAsksForWhatIsMissingAndWritesTheSettings) {
  AutoBackupChoice c;
  c.type = 3;
  EXPECT_EQ(autobackup_dialog_press(c, BACKUP_OK), 0);  // no folder: the dialog stays
  ASSERT_FALSE(host.boxes.empty());
  c.folder = (root_ / "new_backups").string();
  host.yes_no_answers = {false};
  EXPECT_EQ(autobackup_dialog_press(c, BACKUP_OK), 0);  // not made: stays
  EXPECT_FALSE(fs::exists(root_ / "new_backups"));
  host.yes_no_answers = {true};
  EXPECT_EQ(autobackup_dialog_press(c, BACKUP_OK), 0);  // made, but no limit yet
  EXPECT_TRUE(fs::is_directory(root_ / "new_backups"));
  c.limit = "150";
  EXPECT_EQ(autobackup_dialog_press(c, BACKUP_OK), 1);
  EXPECT_EQ(main_ini_string("AUTOBACKUP", "TYPE"), "3");
  EXPECT_EQ(main_ini_string("AUTOBACKUP", "PATH"), c.folder);
  EXPECT_EQ(main_ini_string("AUTOBACKUP", "MAXFILENO"), "150");
  c.type = 0;
  EXPECT_EQ(autobackup_dialog_press(c, BACKUP_CANCEL), 1);
  EXPECT_EQ(main_ini_string("AUTOBACKUP", "TYPE"), "3");
}

}  // namespace
