/*
 * Checks the files a print run reads and writes: the status INI, the debug log, the input deleted
 * afterwards, the helper program's command line and the saved profile settings. The tests run
 * against real files in the folders the platform layer names, so several delete a leftover of
 * their own before they start. Most set a few fields of a default RunOptions, call one function
 * and then read back what landed on disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/folders.h"
#include "platform/profile.h"
#include "prentis_files.h"
#include "qxdll.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first call leaves status_ini empty and expects false; only the second has a file to write
// to.
TEST(StatusIni, ReportsTheRunResult) {
  RunOptions o;
  o.document_path = "/docs/a.txt";
  EXPECT_FALSE(write_status_ini(o, "OK")) << "no status INI named";
  o.status_ini = (platform::settings_folder() / "status.ini").string();
  ASSERT_TRUE(write_status_ini(o, " ==> OpenPrinter() error 1801"));
  EXPECT_EQ(platform::get_profile_string("System", "Status", "", o.status_ini),
            "==> OpenPrinter() error 1801") << "the profile trims the leading blank on read";
  EXPECT_EQ(platform::get_profile_string("System", "PrintFile", "", o.status_ini), "/docs/a.txt");
}

// The log is a bare name that ends up in the settings folder. A log left by an earlier run is
// removed first, since its old lines could satisfy the searches below.
TEST(DebugLog, OneLinePerDocument) {
  RunOptions o;
  write_debug_log(o, "/x", LogFound::Check);  // no log named: nothing happens
  o.debug_log = "debug_test.log";
  const fs::path log = platform::settings_folder() / o.debug_log;
  fs::remove(log);
  const fs::path doc = platform::settings_folder() / "logged.txt";
  std::ofstream(doc) << "12345";
  write_debug_log(o, doc.string(), LogFound::Check);
  write_debug_log(o, "/no/such", LogFound::Check);
  write_debug_log(o, "/reported", LogFound::Missing);
  const std::string text = read_file(log);
  const std::string stamp = R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)";
  EXPECT_TRUE(std::regex_search(text, std::regex(doc.string() + ",  Size=5, Time=" + stamp + "\n")))
      << text;
  // The two kinds of missing document differ only in spacing: one found missing by the check has
  // two blanks before Time=, one reported missing by the caller has one.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(\*/no/such not Found!,  Time=)" + stamp))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(\*/reported not Found!, Time=)" + stamp))) << text;
}

// The log is appended to as a name the user gave in a folder others may
// write: never a FIFO (the open does not wait), never a second name of one
// of the user's files there; a new log is the user's alone.
TEST(DebugLog, OnlyIntoAPlainFileOfTheUsersOwn) {
  const fs::path shared = platform::temp_folder() / "shared_log_folder";
  fs::remove_all(shared);
  fs::create_directories(shared);
  // Open to everyone with the sticky bit set, the way /tmp usually is.
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const fs::path log = shared / "new.log";
  std::string why;
  ASSERT_TRUE(append_to_log_file(log, "one\n", why)) << why;
  ASSERT_TRUE(append_to_log_file(log, "two\n", why)) << why;
  EXPECT_EQ(read_file(log), "one\ntwo\n");
  // The mask drops the sticky and set-id bits, leaving the access bits to compare: exactly 0600.
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const fs::path precious = platform::settings_folder() / "precious.txt";
  std::ofstream(precious) << "keep";
  // A hard link is a regular file like any other, so only its link count, here 2, tells it apart.
  // The content check below proves that nothing was appended before the refusal.
  fs::create_hard_link(precious, shared / "second.log");
  EXPECT_FALSE(append_to_log_file(shared / "second.log", "x\n", why));
  EXPECT_NE(why.find("second.log"), std::string::npos) << why;
  EXPECT_EQ(read_file(precious), "keep");

  ASSERT_EQ(::mkfifo((shared / "fifo.log").c_str(), 0600), 0);
  EXPECT_FALSE(append_to_log_file(shared / "fifo.log", "x\n", why));
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
  fs::remove_all(shared);
}

TEST(DeleteRunInput, OnlyFilesInsideThePrivateTempFolder) {
  const fs::path temp = platform::temp_folder();
  const fs::path inside = temp / "prentis_del_test.txt";
  std::ofstream(inside) << "x";
  EXPECT_TRUE(delete_run_input(inside.string()));
  EXPECT_FALSE(fs::exists(inside));

  const fs::path outside = platform::settings_folder() / "keep_me.txt";
  std::ofstream(outside) << "x";
  EXPECT_FALSE(delete_run_input(outside.string()));
  // This path starts with the temp folder's own name and then climbs out of it, so comparing the
  // text of the prefix would not be enough.
  EXPECT_FALSE(delete_run_input((temp / ".." / outside.filename()).string()));
  const fs::path link = temp / "prentis_del_link";
  fs::remove(link);
  fs::create_symlink(outside, link);
  EXPECT_FALSE(delete_run_input(link.string())) << "a link out of the temp folder";
  EXPECT_TRUE(fs::exists(outside));
  fs::remove(link);
  EXPECT_FALSE(delete_run_input(temp.string())) << "never the folder itself";
  EXPECT_FALSE(delete_run_input((temp / "missing.txt").string()));
}

// The single quotes are literal characters within one argument, not shell quoting. A quote or a
// blank inside a value therefore can't split it: the vector stays at four elements, namely
// program, document, /X and /P.
TEST(Qxdll, ValuesStayInsideTheirArguments) {
  RunOptions o;
  o.document_path = "/docs/my file.txt";
  o.qxdll_x = "a' /P='evil";
  o.qxdll_p = "p; rm -rf /";
  const auto argv = qxdll_arguments("/opt/prentis/qxdll", o);
  ASSERT_EQ(argv.size(), 4u);
  EXPECT_EQ(argv[0], "/opt/prentis/qxdll");
  EXPECT_EQ(argv[1], "/docs/my file.txt");
  EXPECT_EQ(argv[2], "/X='a' /P='evil'");
  EXPECT_EQ(argv[3], "/P='p; rm -rf /'");
}

TEST(Qxdll, RunsFromTheProgramFolderWithAnArgumentVector) {
  const fs::path folder = platform::settings_folder() / "qxdll_bin";
  fs::create_directories(folder);
  const fs::path script = folder / "qxdll";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n";
  fs::permissions(script, fs::perms::owner_all);
  const fs::path marker = folder / "injected";
  fs::remove(marker);
  // The program folder is shared by the whole process, so it is kept here and put back right after
  // the run, before any check, for the tests that follow.
  const fs::path saved = platform::program_folder();
  platform::set_program_folder(folder);

  RunOptions o;
  o.document_path = "/docs/in.txt";
  // Pasted into a shell command, this value would close the quote after x, run touch on the marker
  // and open a new quote. The marker's absence is what the test looks for.
  o.qxdll_x = "x'; touch " + marker.string() + "; echo '";
  o.qxdll_run = true;
  const QxdllOutcome out = run_qxdll(o);
  platform::set_program_folder(saved);

  EXPECT_TRUE(out.ran) << out.error;
  EXPECT_FALSE(out.wait_failed);
  // Two lines only: with qxdll_p left unset no /P argument is passed. Reading the file at once
  // relies on run_qxdll having waited for the script to end.
  EXPECT_EQ(read_file(folder / "args.txt"), "/docs/in.txt\n/X='" + o.qxdll_x + "'\n");
  EXPECT_FALSE(fs::exists(marker)) << "no shell ever sees the values";
  EXPECT_EQ(o.document_path, "/docs/in.txt") << "no FileReturn: the path stays";
}

// A leading @ is stripped from the path and switches on list mode and immediate printing; a plain
// path only replaces the document.
TEST(Qxdll, FileReturnNamesTheDocument) {
  RunOptions o;
  o.document_path = "/docs/in.txt";
  apply_file_return("@/tmp/list.tmp", o);
  EXPECT_TRUE(o.list_mode);
  EXPECT_TRUE(o.print_now);
  EXPECT_EQ(o.document_path, "/tmp/list.tmp");
  RunOptions p;
  apply_file_return("/tmp/out.txt", p);
  EXPECT_FALSE(p.list_mode);
  EXPECT_EQ(p.document_path, "/tmp/out.txt");
}

TEST(ProfileSettings, DefaultsAndRoundTrip) {
  const std::string ini = "profile_settings_test.ini";
  // Without the file, the first load has to return the built-in defaults.
  fs::remove(platform::profile_path(ini));
  const ProfileSettings read = load_profile_settings(ini);
  ProfileSettings s = read;
  EXPECT_EQ(s.editor_program, "NOTEPAD.EXE");
  EXPECT_EQ(s.preview_pages, 2);
  s.editor_program = "scrivane";
  s.init_codes = "W2;";
  s.preview_pages = 3;
  // Saving takes both the edited settings and those first loaded, which is why the edits go into a
  // copy and read stays as it was.
  ASSERT_TRUE(save_profile_settings(s, read, ini));
  const ProfileSettings back = load_profile_settings(ini);
  EXPECT_EQ(back.editor_program, "scrivane");
  EXPECT_EQ(back.init_codes, "W2;");
  EXPECT_EQ(back.preview_pages, 3);
}

}  // namespace
}  // namespace prentis
