#include "platform/save_lock.h"
#include "platform/extended_attributes.h"
#include "platform/folders.h"
#include "platform/link_target.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::SaveLock;
using platform_test::ScratchFolder;

// A second save of the same file is refused while the first holds it, and
// goes once it is let go; a name the first save renamed a new file over is
// locked afresh at the new file.
TEST(SaveLock, TheSecondSaveOfAFileIsRefusedWhileTheFirstHoldsIt) {
  ScratchFolder dir;
  const fs::path file = dir / "f.txt";
  std::ofstream(file) << "old";
  SaveLock first, second;
  ASSERT_EQ(first.take(file), SaveLock::Outcome::Held);
  EXPECT_EQ(second.take(file), SaveLock::Outcome::Busy);
  // The first save puts its new file in place and lets go of the old one.
  std::ofstream(dir / "new") << "new";
  ASSERT_EQ(std::rename((dir / "new").c_str(), file.c_str()), 0);
  EXPECT_EQ(second.take(file), SaveLock::Outcome::Held);
  EXPECT_FALSE(second.file().same_file(first.file()));
  EXPECT_TRUE(second.file().same_file(platform::file_stamp(file)));
  first.release();
  second.release();
  EXPECT_EQ(first.take(file), SaveLock::Outcome::Held);
}

// Anyone who may read the file may lock it: a reader's lock, shared or
// exclusive, another user's above all, holds no save back. And no lock
// file outlives the save that took it.
TEST(SaveLock, AReadersLockOnTheFileHoldsNoSaveBack) {
  ScratchFolder dir;
  const platform_test::EnvOverride runtime("XDG_RUNTIME_DIR", std::nullopt);
  const platform_test::EnvOverride temp("TMPDIR", dir.path().string());
  const fs::path file = dir / "h.txt";
  std::ofstream(file) << "text";
  for (const int how : {LOCK_SH, LOCK_EX}) {
    const int reader = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(reader, how | LOCK_NB), 0);
    SaveLock lock, second;
    EXPECT_EQ(lock.take(file), SaveLock::Outcome::Held);
    EXPECT_EQ(second.take(file), SaveLock::Outcome::Busy);
    lock.release();
    ::close(reader);
  }
  const fs::path locks = platform::runtime_folder() / "save-locks";
  ASSERT_TRUE(fs::is_directory(locks));
  EXPECT_TRUE(fs::is_empty(locks));
  struct stat st {};
  ASSERT_EQ(::stat(locks.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(SaveLock, ANameWithoutAFileOrAFifoIsNotLocked) {
  ScratchFolder dir;
  SaveLock lock;
  EXPECT_EQ(lock.take(dir / "none.txt"), SaveLock::Outcome::NoFile);
  EXPECT_FALSE(lock.file().exists);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(lock.take(dir / "pipe"), SaveLock::Outcome::Unlocked);  // never opened: no writer is waited for
}

TEST(LinkTarget, FollowsChainsToAFileNotMadeYet) {
  ScratchFolder dir;
  fs::create_directory(dir / "t");
  fs::create_symlink("t/new.txt", dir / "d1");
  fs::create_symlink("d1", dir / "d0");
  fs::create_symlink(dir / "t" / "abs.txt", dir / "abs");
  EXPECT_EQ(platform::link_target(dir / "d0"), dir / "t/new.txt");
  EXPECT_EQ(platform::link_target(dir / "abs"), dir / "t" / "abs.txt");
  EXPECT_EQ(platform::link_target(dir / "plain"), dir / "plain");
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  errno = 0;
  EXPECT_TRUE(platform::link_target(dir / "loop1").empty());
  EXPECT_EQ(errno, ELOOP);
}

// The new file gets the old one's attributes and loses what it had that
// the old one has not.
TEST(ExtendedAttributes, TheNewFileGetsTheOldOnesAndNoOthers) {
  ScratchFolder dir;
  const fs::path old_file = dir / "old", new_file = dir / "new";
  std::ofstream(old_file) << "old";
  std::ofstream(new_file) << "new";
  if (::setxattr(old_file.c_str(), "user.kept", "1", 1, 0) != 0)
    GTEST_SKIP() << "this file system takes no user.* attribute";
  ASSERT_EQ(::setxattr(new_file.c_str(), "user.extra", "x", 1, 0), 0);
  const int fd = ::open(new_file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(platform::copy_extended_attributes(old_file, fd));
  ::close(fd);
  char value[8] = {};
  EXPECT_EQ(::getxattr(new_file.c_str(), "user.kept", value, sizeof value), 1);
  EXPECT_EQ(value[0], '1');
  EXPECT_LT(::getxattr(new_file.c_str(), "user.extra", value, sizeof value), 0);
  // A file whose attributes cannot be read is no model to copy.
  const int again = ::open(new_file.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_FALSE(platform::copy_extended_attributes(dir / "missing", again));
  ::close(again);
}

}  // namespace
