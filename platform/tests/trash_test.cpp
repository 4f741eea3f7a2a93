// The user's trash by the desktops' rules: made for the user alone where
// it is missing, each item with the record a file manager restores it
// from, and refused, with nothing moved and no folder made, where the
// trash is not the user's own.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/tests/other_user.h"
#include "platform/tests/test_support.h"
#include "platform/trash.h"

namespace {

namespace fs = std::filesystem;
using platform_test::EnvOverride;
using platform_test::ScratchFolder;

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
  return names;
}

class Trash : public ::testing::Test {
 protected:
  Trash() : home_(scratch_ / "home"), xdg_("XDG_DATA_HOME", std::nullopt), home_env_("HOME", home_.string()) {
    fs::create_directories(home_ / "docs");
    old_cwd_ = fs::current_path();
    fs::current_path(home_ / "docs");
  }
  ~Trash() override { fs::current_path(old_cwd_); }
  fs::path trash() const { return home_ / ".local" / "share" / "Trash"; }
  fs::path file(const std::string& name, const std::string& text) const {
    const fs::path p = home_ / "docs" / name;
    std::ofstream(p) << text;
    return p;
  }

  ScratchFolder scratch_;
  fs::path home_;
  EnvOverride xdg_, home_env_;
  fs::path old_cwd_;
};

// With no ~/.local/share at all, the trash is made there for the user
// alone; each item keeps its bytes, and its record says where it was
// (escaped as in URLs) and when it went. A second item of the same name
// gets a name of its own; a link goes as a link; a folder goes whole.
TEST_F(Trash, TheHomeTrashIsMadeForTheUserAloneAndKeepsWhereEachItemWas) {
  const fs::path a = file("a b%.txt", "first");
  std::string reason;
  ASSERT_TRUE(platform::move_to_trash(a, reason)) << reason;
  EXPECT_FALSE(fs::exists(a));
  for (const char* folder : {"", "files", "info"}) EXPECT_EQ(mode_of(trash() / folder), 0700u) << folder;
  EXPECT_EQ(platform_test::read(trash() / "files" / "a b%.txt"), "first");
  const std::string info = platform_test::read(trash() / "info" / "a b%.txt.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + fs::canonical(home_ / "docs").string() + "/a%20b%25.txt\nDeletionDate=", 0), 0u)
      << info;
  EXPECT_EQ(info.size(), info.find("DeletionDate=") + 13 + 19 + 1) << info;  // YYYY-MM-DDThh:mm:ss

  const fs::path again = file("a b%.txt", "second");
  ASSERT_TRUE(platform::move_to_trash(again, reason)) << reason;
  EXPECT_EQ(names_in(trash() / "files").size(), 2u);
  EXPECT_EQ(platform_test::read(trash() / "files" / "a b%.txt"), "first");

  const fs::path target = file("target.txt", "stays");
  fs::create_symlink(target, home_ / "docs" / "link");
  fs::create_directories(home_ / "docs" / "old" / "inner");
  ASSERT_TRUE(platform::move_to_trash(home_ / "docs" / "link", reason)) << reason;
  ASSERT_TRUE(platform::move_to_trash(home_ / "docs" / "old", reason)) << reason;
  EXPECT_TRUE(fs::is_symlink(trash() / "files" / "link"));
  EXPECT_EQ(platform_test::read(target), "stays");
  EXPECT_TRUE(fs::is_directory(trash() / "files" / "old" / "inner"));
  // Nothing was made among the user's files.
  EXPECT_EQ(names_in(home_ / "docs"), std::set<std::string>{"target.txt"});

  EXPECT_FALSE(platform::move_to_trash(home_ / "docs" / "missing.txt", reason));
  EXPECT_NE(reason.find("missing.txt"), std::string::npos) << reason;
}

// A trash that is not the user's own is never used: the item stays, no
// folder is made beside it or in the current folder, and the reason names
// the folder at fault.
TEST_F(Trash, ATrashNotTheUsersOwnIsRefusedAndNothingMoves) {
  struct Case {
    const char* how;
    const char* at_fault;
    std::function<bool(const fs::path& trash, const fs::path& elsewhere)> make;
  };
  const Case cases[] = {
      {"Trash a link", "Trash",
       [](const fs::path& t, const fs::path& e) {
         fs::create_directories(t.parent_path());
         fs::create_symlink(e, t);
         return true;
       }},
      {"Trash others may write", "Trash",
       [](const fs::path& t, const fs::path&) {
         fs::create_directories(t);
         return ::chmod(t.c_str(), 0777) == 0;
       }},
      {"files a link", "files",
       [](const fs::path& t, const fs::path& e) {
         fs::create_directories(t / "info");
         fs::create_symlink(e, t / "files");
         return true;
       }},
      {"info another user's", "info",
       [](const fs::path& t, const fs::path&) {
         platform_test::OtherUser nobody;
         if (!platform_test::other_user_missing(&nobody).empty()) return false;
         fs::create_directories(t / "info");
         return ::chown((t / "info").c_str(), nobody.uid, nobody.gid) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const fs::path elsewhere = scratch_ / "elsewhere";
    fs::create_directories(elsewhere);
    if (!c.make(trash(), elsewhere)) {
      std::cout << "skipped: " << c.how << " (" << platform_test::other_user_missing() << ")\n";
      continue;
    }
    const fs::path item = file("notes.txt", "mine");
    std::string reason;
    EXPECT_FALSE(platform::move_to_trash(item, reason));
    EXPECT_EQ(platform_test::read(item), "mine");
    EXPECT_NE(reason.find(c.at_fault), std::string::npos) << reason;
    EXPECT_EQ(names_in(home_ / "docs"), std::set<std::string>{"notes.txt"});
    EXPECT_TRUE(names_in(elsewhere).empty());
    std::error_code ec;
    fs::remove_all(home_ / ".local", ec);
    fs::remove_all(elsewhere, ec);
  }
}

}  // namespace
