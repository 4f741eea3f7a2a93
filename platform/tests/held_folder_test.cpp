// Folders other users may write, played by a second account (nobody): no
// link, folder or name planted there redirects a write, a delete or a
// folder of the suite's own, and the user's files keep their bytes, modes
// and places.
#include "platform/held_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "other_user.h"
#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"
#include "platform/folders.h"
#include "platform/link_target.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::LinkTrust;
using platform_test::as_other_user;
using platform_test::EnvOverride;
using platform_test::ScratchFolder;

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned lmode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The user's files beside two folders everyone may write: "shared"
// (sticky, root's, as /tmp) and "open" (0777, made by the other account).
class SharedFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = platform_test::other_user_missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    fs::create_directory(dir_ / "keep");
    std::ofstream(dir_ / "keep" / "precious.txt") << "precious\n";
    ::chmod((dir_ / "keep" / "precious.txt").c_str(), 0640);
    fs::create_directory(shared());
    ASSERT_EQ(::chmod(shared().c_str(), 01777), 0);
    ASSERT_TRUE(as_other_user("mkdir -m 0777 " + open().string()));
  }
  fs::path shared() const { return dir_ / "shared"; }
  fs::path open() const { return shared() / "open"; }
  fs::path precious() const { return dir_ / "keep" / "precious.txt"; }
  // The user's file is as it was.
  void expect_precious_kept() const {
    EXPECT_EQ(bytes_of(precious()), "precious\n");
    EXPECT_EQ(lmode_of(precious()), 0640u);
  }

  ScratchFolder dir_;
};

// Whose links a write follows, and where: a link the other account
// planted is followed only where the kernel's rule would (its own folder),
// and never for a name the program made up; the user's own links always.
TEST_F(SharedFolders, AWriteFollowsOnlyLinksTheRuleTrusts) {
  ASSERT_TRUE(as_other_user("ln -s ../keep/precious.txt " + (shared() / "planted").string() + " && ln -s ../keep " +
                            (shared() / "dirlink").string() + " && ln -s ../../keep/precious.txt " +
                            (open() / "planted").string()));
  fs::create_symlink("../keep/mine.txt", shared() / "mine");
  struct Case {
    fs::path name;
    LinkTrust trust;
    bool written;
    fs::path lands;  // where the bytes go when written
  } cases[] = {
      {shared() / "planted", LinkTrust::Kernel, false, {}},
      {shared() / "dirlink" / "precious.txt", LinkTrust::Kernel, false, {}},
      {open() / "planted", LinkTrust::Own, false, {}},
      // The other account's own folder: its link is its owner's, as the
      // kernel's rule has it, for a name the user typed.
      {open() / "planted", LinkTrust::Kernel, true, precious()},
      {shared() / "mine", LinkTrust::Own, true, dir_ / "keep" / "mine.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.string() + (c.trust == LinkTrust::Own ? " (own links only)" : ""));
    std::ofstream(precious()) << "precious\n";
    std::string error;
    EXPECT_EQ(platform::write_file_atomically(c.name, "written\n", &error, platform::FileAccess::User, c.trust),
              c.written)
        << error;
    if (c.written) {
      EXPECT_EQ(bytes_of(c.lands), "written\n");
      continue;
    }
    expect_precious_kept();
    EXPECT_NE(error.find("not followed"), std::string::npos) << error;
    errno = 0;
    EXPECT_TRUE(platform::link_target(c.name, c.trust).empty());
    EXPECT_EQ(errno, EACCES);
  }
  EXPECT_TRUE(is_link(shared() / "planted") && is_link(open() / "planted") && is_link(shared() / "mine"));
}

// A name swapped for a link between the look and the rename (possible in
// a folder the other account may rename in) is replaced as a name: the
// link goes, the file it points at keeps its bytes.
TEST_F(SharedFolders, ALinkSwappedInAfterTheCheckRedirectsNothing) {
  const fs::path doc = open() / "doc.txt";
  std::ofstream(doc) << "old\n";
  platform::AtomicFileWriter file(doc);
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_TRUE(file.write("new\n"));
  ASSERT_TRUE(as_other_user("ln -sfn ../../keep/precious.txt " + doc.string()));
  EXPECT_TRUE(file.commit()) << file.error();
  expect_precious_kept();
  EXPECT_FALSE(is_link(doc));
  EXPECT_EQ(bytes_of(doc), "new\n");
}

// A folder of the suite's own is the user's, a real folder, closed to
// others, or it is refused with its name; a fresh one made in a sticky
// folder is the user's alone.
TEST_F(SharedFolders, OwnFoldersAreTheUsersOrRefused) {
  ASSERT_TRUE(as_other_user("mkdir -m 0777 " + (shared() / "theirs").string() + " && ln -s ../keep " +
                            (shared() / "link").string() + " && ln -s ../../keep " + (open() / "link").string()));
  for (const fs::path& refused : {shared() / "theirs", shared() / "link", open() / "link", open(), shared()}) {
    platform::HeldFolder held;
    std::string error;
    EXPECT_FALSE(platform::open_own_folder(refused, held, error)) << refused;
    EXPECT_NE(error.find(refused.string()), std::string::npos) << error;
    EXPECT_FALSE(platform::make_private_folder(refused)) << refused;
  }
  EXPECT_EQ(lmode_of(dir_ / "keep"), 0755u);
  platform::HeldFolder fresh;
  std::string error;
  ASSERT_TRUE(platform::open_own_folder(shared() / "mine" / "AUTOSAVE", fresh, error, platform::OwnFolder::Private))
      << error;
  EXPECT_EQ(lmode_of(shared() / "mine" / "AUTOSAVE"), 0700u);
  // Work inside it goes through its descriptor: a rename of its path
  // leaves the writes with it.
  fs::rename(shared() / "mine", dir_ / "moved");
  ASSERT_TRUE(as_other_user("ln -s ../keep " + (shared() / "mine").string()));
  platform::AtomicFileWriter copy(fresh, "copy.txt", platform::FileAccess::Private);
  ASSERT_TRUE(copy.write("text") && copy.commit()) << copy.error();
  EXPECT_EQ(bytes_of(dir_ / "moved" / "AUTOSAVE" / "copy.txt"), "text");
  EXPECT_EQ(lmode_of(dir_ / "moved" / "AUTOSAVE" / "copy.txt"), 0600u);
  EXPECT_FALSE(fs::exists(dir_ / "keep" / "copy.txt"));
}

// A delete removes only a plain file of the user's, never through a link.
TEST_F(SharedFolders, DeletesTakeOnlyTheUsersOwnPlainFiles) {
  ASSERT_TRUE(as_other_user("echo theirs > " + (shared() / "theirs.txt").string() + " && ln -s ../keep/precious.txt " +
                            (shared() / "planted").string()));
  fs::create_symlink("../keep/precious.txt", shared() / "mine-link");
  std::ofstream(shared() / "mine.txt") << "mine";
  platform::HeldFolder held(::open(shared().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), shared());
  for (const char* kept : {"theirs.txt", "planted", "mine-link"}) {
    EXPECT_FALSE(platform::remove_own_file(held, kept)) << kept;
    EXPECT_EQ(errno, EPERM) << kept;
    EXPECT_TRUE(fs::exists(fs::symlink_status(shared() / kept))) << kept;
  }
  struct stat other {};
  ASSERT_EQ(::stat(precious().c_str(), &other), 0);
  EXPECT_FALSE(platform::remove_own_file(held, "mine.txt", &other));  // not the file it was taken for
  EXPECT_TRUE(platform::remove_own_file(held, "mine.txt"));
  EXPECT_FALSE(fs::exists(shared() / "mine.txt"));
  expect_precious_kept();
}

// The temp folder found once is checked again through its descriptor: a
// link put in its place after a cleaner removed it is not taken for it.
TEST_F(SharedFolders, TheTempFolderIsCheckedAgainEachTime) {
  EnvOverride tmp("TMPDIR", shared().string());
  const fs::path first = platform::temp_folder();
  ASSERT_EQ(first.parent_path(), shared());
  fs::remove_all(first);
  ASSERT_TRUE(as_other_user("ln -s ../keep " + first.string()));
  const fs::path again = platform::temp_folder();
  EXPECT_NE(again, first);
  EXPECT_EQ(again.parent_path(), shared());
  EXPECT_EQ(lmode_of(again), 0700u);
  EXPECT_FALSE(is_link(again));
  const fs::path file = platform::create_temp_file("x");
  EXPECT_EQ(file.parent_path(), again);
  EXPECT_EQ(bytes_of(precious()), "precious\n");
}

}  // namespace
