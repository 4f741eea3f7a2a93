/*
 * Builds small folder trees in a scratch folder, points environment variables at them, and checks
 * which path each lookup picks and with what permissions folders and files are made. Settings,
 * temporary, data and user folders are covered in turn. The umask and the program folder belong to
 * the whole process, so the tests that change them put them back.
 */
#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform_test::EnvOverride;
using platform_test::ScratchFolder;

// Creates the parent folders first, since an ofstream does not; a file already there is
// overwritten.
void touch(const fs::path& p, const std::string& text = "x") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

mode_t mode_of(const fs::path& p) {
  // Zeroed so that a missing path gives mode 0, which matches none of the expected modes. lstat
  // reports on a link itself, not on its target.
  struct stat st {};
  ::lstat(p.c_str(), &st);
  // Drops the file type but keeps the setuid, setgid and sticky bits, so comparing with 0700 also
  // shows that those are clear.
  return st.st_mode & 07777;
}

TEST(Folders, SettingsFolderFollowsTheEnvironmentAndIsCreated) {
  ScratchFolder dir;
  const std::string home = (dir / "home").string();
  EnvOverride h("HOME", home);
  {
    // Both variables are set to different folders to show which one wins. SCRIVANE_HOME is used as
    // it stands, while the XDG folder below gets "scrivane" appended.
    EnvOverride s("SCRIVANE_HOME", (dir / "own").string());
    EnvOverride x("XDG_CONFIG_HOME", (dir / "xdg").string());
    EXPECT_EQ(platform::settings_folder(), dir / "own");
    EXPECT_TRUE(fs::is_directory(dir / "own"));
    EXPECT_EQ(mode_of(dir / "own"), 0700u);  // made for the user alone
  }
  {
    EnvOverride s("SCRIVANE_HOME", std::nullopt);
    EnvOverride x("XDG_CONFIG_HOME", (dir / "xdg").string());
    EXPECT_EQ(platform::settings_folder(), dir / "xdg" / "scrivane");
  }
  {
    EnvOverride s("SCRIVANE_HOME", std::nullopt);
    EnvOverride x("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(platform::settings_folder(), fs::path(home) / ".config" / "scrivane");
    EXPECT_TRUE(fs::is_directory(fs::path(home) / ".config" / "scrivane"));
    EXPECT_EQ(mode_of(fs::path(home) / ".config" / "scrivane"), 0700u);
  }
}

// Its files hold paths, addresses and passwords: made 0700 whatever the
// umask; the folders above it are made as usual.
TEST(Folders, SettingsFolderIsMadeForTheUserAlone) {
  ScratchFolder dir;
  // A fixed mask makes the parent's mode predictable: 0777 without 022 is 0755, whatever mask the
  // test run started with.
  const mode_t old_mask = ::umask(022);
  {
    // The trailing slash must be gone from the result, because paths with and without it compare
    // unequal.
    EnvOverride s("SCRIVANE_HOME", (dir / "a" / "settings/").string());
    EXPECT_EQ(platform::settings_folder(), dir / "a" / "settings");
  }
  ::umask(old_mask);
  EXPECT_EQ(mode_of(dir / "a" / "settings"), 0700u);
  EXPECT_EQ(mode_of(dir / "a"), 0755u);
}

TEST(Folders, TempFolderIsPrivate) {
  ScratchFolder dir;
  // The effective user id in the name keeps users who share one TMPDIR apart.
  const std::string own_name = "scrivane-" + std::to_string(::geteuid());
  {
    // Fresh: created 0700.
    EnvOverride t("TMPDIR", (dir / "fresh").string());
    fs::create_directory(dir / "fresh");
    const fs::path f = platform::temp_folder();
    EXPECT_EQ(f, dir / "fresh" / own_name);
    EXPECT_EQ(mode_of(f), 0700u);
  }
  {
    // Ours and readable by others: the mode is put right.
    fs::create_directories(dir / "loose" / own_name);
    ::chmod((dir / "loose" / own_name).c_str(), 0755);
    EnvOverride t("TMPDIR", (dir / "loose").string());
    EXPECT_EQ(platform::temp_folder(), dir / "loose" / own_name);
    EXPECT_EQ(mode_of(dir / "loose" / own_name), 0700u);
  }
  {
    // Ours but others may write it: what they put there is not trusted,
    // so a fresh folder is used and the open one left as it is.
    fs::create_directories(dir / "open" / own_name);
    ::chmod((dir / "open" / own_name).c_str(), 0777);
    EnvOverride t("TMPDIR", (dir / "open").string());
    const fs::path f = platform::temp_folder();
    EXPECT_EQ(f.parent_path(), dir / "open");
    EXPECT_NE(f.filename(), own_name);
    EXPECT_EQ(mode_of(f), 0700u);
    EXPECT_EQ(mode_of(dir / "open" / own_name), 0777u);
  }
  {
    // The name is taken by something that is not our folder (here a link
    // to elsewhere): a fresh private folder is used instead.
    fs::create_directories(dir / "taken" / "elsewhere");
    fs::create_directory_symlink(dir / "taken" / "elsewhere", dir / "taken" / own_name);
    EnvOverride t("TMPDIR", (dir / "taken").string());
    // The block before already fell back to a fresh folder under another TMPDIR; the answer must
    // follow the new TMPDIR, not repeat that one.
    const fs::path f = platform::temp_folder();
    EXPECT_EQ(f.parent_path(), dir / "taken");
    EXPECT_NE(f.filename(), own_name);
    // is_directory follows links, so a link to a folder would pass without the second check.
    EXPECT_TRUE(fs::is_directory(f) && !fs::is_symlink(f));
    EXPECT_EQ(mode_of(f), 0700u);
    EXPECT_EQ(platform::temp_folder(), f);  // the same one for the whole run
  }
}

TEST(Folders, FindInFolderPrefersTheExactName) {
  ScratchFolder dir;
  touch(dir / "B5FIX.DAT", "upper");
  touch(dir / "Dict" / "Words.Txt");
  EXPECT_EQ(platform::find_in_folder(dir.path(), "b5fix.dat"), dir / "B5FIX.DAT");
  // Case is ignored in each part of the path, folder names included.
  EXPECT_EQ(platform::find_in_folder(dir.path(), "dict/WORDS.TXT"), dir / "Dict" / "Words.Txt");
  EXPECT_EQ(platform::find_in_folder(dir.path(), "none.dat"), fs::path());
  EXPECT_EQ(platform::find_in_folder(dir.path(), ""), fs::path());
  // From here two files differ only in case, which needs a case-sensitive file system; each
  // spelling must now find its own file.
  touch(dir / "b5fix.dat", "lower");
  EXPECT_EQ(platform::find_in_folder(dir.path(), "b5fix.dat"), dir / "b5fix.dat");
  EXPECT_EQ(platform::find_in_folder(dir.path(), "B5FIX.DAT"), dir / "B5FIX.DAT");
}

TEST(Folders, DataFilesLookInSettingsThenProgramFolder) {
  ScratchFolder dir;
  EnvOverride s("SCRIVANE_HOME", (dir / "settings").string());
  const fs::path old_program = platform::program_folder();
  platform::set_program_folder(dir / "program");
  touch(dir / "program" / "MENU.DAT");
  touch(dir / "program" / "both.dat");
  touch(dir / "settings" / "Both.dat");

  EXPECT_EQ(platform::find_data_file("menu.dat"), dir / "program" / "MENU.DAT");
  // The settings folder wins even though the program folder holds the exact spelling: folder order
  // comes before case.
  EXPECT_EQ(platform::find_data_file("both.dat"), dir / "settings" / "Both.dat");
  EXPECT_EQ(platform::find_data_file("none.dat"), fs::path());
  // Writing never goes to the program folder.
  EXPECT_EQ(platform::writable_data_file("menu.dat"), dir / "settings" / "menu.dat");
  // Returns the spelling already on disk, so that writing does not leave a second file differing
  // only in case.
  EXPECT_EQ(platform::writable_data_file("BOTH.DAT"), dir / "settings" / "Both.dat");
  EXPECT_EQ(platform::writable_data_file("dict/user.dat"), dir / "settings" / "dict" / "user.dat");
  EXPECT_TRUE(fs::is_directory(dir / "settings" / "dict"));
  platform::set_program_folder(old_program);
}

// Holds only while the program folder has its initial value, so tests that set it must restore it.
TEST(Folders, ProgramFolderIsTheExecutablesFolder) {
  char buffer[4096] = {};
  // readlink adds no terminating zero; the zeroed buffer and the byte held back supply it.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(platform::program_folder(), fs::path(buffer).parent_path());
}

TEST(Folders, UserFoldersFallBackToHome) {
  ScratchFolder dir;
  EnvOverride h("HOME", dir.path().string());
  EnvOverride x("XDG_CONFIG_HOME", (dir / "cfg").string());
  EnvOverride d("XDG_DOCUMENTS_DIR", std::nullopt);
  EnvOverride k("XDG_DESKTOP_DIR", std::nullopt);
  // Without a Documents folder the answer is HOME itself. The same call gives the subfolder once
  // it exists, so the first answer must not be remembered.
  EXPECT_EQ(platform::documents_folder(), dir.path());
  fs::create_directory(dir / "Documents");
  EXPECT_EQ(platform::documents_folder(), dir / "Documents");
  // The entry is quoted and starts with $HOME, which has to be expanded to reach the Bureau
  // folder.
  touch(dir / "cfg" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  fs::create_directory(dir / "Bureau");
  EXPECT_EQ(platform::desktop_folder(), dir / "Bureau");
}

}  // namespace

namespace {

TEST(Folders, TempFilesAreNewAndPrivate) {
  ScratchFolder dir;
  EnvOverride t("TMPDIR", dir.path().string());
  const fs::path a = platform::create_temp_file("preview", ".tmp");
  const fs::path b = platform::create_temp_file("preview", ".tmp");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), platform::temp_folder());
  EXPECT_EQ(a.extension(), ".tmp");
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(a.filename().string().rfind("preview", 0), 0u);
  EXPECT_EQ(mode_of(a), 0600u);
  EXPECT_EQ(fs::file_size(b), 0u);
}

}  // namespace
