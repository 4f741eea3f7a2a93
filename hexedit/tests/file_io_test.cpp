// Safe file replacement and sparse copies.
#include "core/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>

#include <cstring>

#include "platform/tests/other_user.h"
#include "tests/test_support.h"

namespace octrune {
namespace {

using test::ReadFile;
using test::WriteFile;

TEST(FileIo, FailedReplaceLeavesTheTargetAndNoLitter) {
  test::ScratchFolder dir;
  WriteFile(dir / "t.bin", "good");
  std::string error;
  EXPECT_FALSE(replace_file(dir / "t.bin", [](int fd) { return ::write(fd, "ba", 2) == 2 && false; },
                            error));
  EXPECT_EQ(ReadFile(dir / "t.bin"), "good");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()), 1);
}

TEST(FileIo, ReplaceKeepsPermissionsAndFollowsLinks) {
  test::ScratchFolder dir;
  WriteFile(dir / "t.bin", "old");
  ::chmod((dir / "t.bin").c_str(), 0640);
  std::filesystem::create_symlink(dir / "t.bin", dir / "link");
  std::string error;
  ASSERT_TRUE(replace_file(dir / "link", [](int fd) { return ::write(fd, "new", 3) == 3; }, error))
      << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_EQ(ReadFile(dir / "t.bin"), "new");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "t.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A save must not give or take access: the file's access list and the
// user's own attributes are those of the file it replaces.
TEST(FileIo, ReplaceKeepsAccessListAndAttributes) {
  test::ScratchFolder dir;
  const auto target = dir / "t.bin";
  WriteFile(target, "old");
  // user::rw- user:65534:rw- group::r-- mask::rw- other::r--, as setfacl writes it.
  const unsigned char acl[] = {2, 0, 0, 0, 1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff, 2, 0, 6, 0, 0xfe, 0xff, 0, 0,
                               4, 0, 4, 0, 0xff, 0xff, 0xff, 0xff, 0x10, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,
                               0x20, 0, 4, 0, 0xff, 0xff, 0xff, 0xff};
  if (::setxattr(target.c_str(), "system.posix_acl_access", acl, sizeof acl, 0) != 0 ||
      ::setxattr(target.c_str(), "user.origin", "scan", 4, 0) != 0)
    GTEST_SKIP() << "no access lists or user attributes here";
  std::string error;
  ASSERT_TRUE(replace_file(target, [](int fd) { return ::write(fd, "new", 3) == 3; }, error)) << error;
  EXPECT_EQ(ReadFile(target), "new");
  unsigned char got[64] = {};
  EXPECT_EQ(::getxattr(target.c_str(), "system.posix_acl_access", got, sizeof got), static_cast<ssize_t>(sizeof acl));
  EXPECT_EQ(std::memcmp(got, acl, sizeof acl), 0);
  char origin[8] = {};
  EXPECT_EQ(::getxattr(target.c_str(), "user.origin", origin, sizeof origin), 4);
  EXPECT_EQ(std::string(origin, 4), "scan");
}

// A link made for a file still to come stays a link: the file appears where
// it points, as a relative link means it from the link's own folder.
TEST(FileIo, ReplaceThroughDanglingLinkKeepsTheLink) {
  test::ScratchFolder dir;
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_symlink("../later.bin", dir / "sub" / "link");
  std::string error;
  ASSERT_TRUE(replace_file(dir / "sub" / "link", [](int fd) { return ::write(fd, "new", 3) == 3; }, error))
      << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "sub" / "link"));
  EXPECT_EQ(ReadFile(dir / "later.bin"), "new");
}

// In a folder other users may write (sticky, as /tmp), a link the second
// account put there is not followed: the save fails and the file it names
// keeps its bytes and mode.
// The folder a save began in is the one it ends in: a folder renamed away
// while the new bytes are written, with a link to another folder put in
// its place, does not send the file (or the rename) through the link.
TEST(FileIo, ReplaceStaysInTheFolderItBeganInWhenALinkIsSwappedIn) {
  namespace fs = std::filesystem;
  test::ScratchFolder dir;
  fs::create_directory(dir / "work");
  fs::create_directory(dir / "decoy");
  WriteFile(dir / "work" / "t.bin", "old");
  WriteFile(dir / "decoy" / "t.bin", "decoy");
  std::string error;
  ASSERT_TRUE(replace_file(
      dir / "work" / "t.bin",
      [&](int fd) {
        fs::rename(dir / "work", dir / "moved");
        fs::create_directory_symlink(dir / "decoy", dir / "work");
        return ::write(fd, "new", 3) == 3;
      },
      error))
      << error;
  EXPECT_EQ(ReadFile(dir / "moved" / "t.bin"), "new");
  EXPECT_EQ(ReadFile(dir / "decoy" / "t.bin"), "decoy");
  for (const char* folder : {"moved", "decoy"})
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / folder), fs::directory_iterator()), 1) << folder;
}

TEST(FileIo, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
  if (const std::string why = platform_test::other_user_missing(); !why.empty()) GTEST_SKIP() << why;
  test::ScratchFolder dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const auto shared = dir / "shared", precious = dir / "precious.bin";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  WriteFile(precious, "precious");
  ASSERT_EQ(::chmod(precious.c_str(), 0640), 0);
  ASSERT_TRUE(platform_test::as_other_user("ln -s " + precious.string() + " " + (shared / "d.bin").string()));
  std::string error;
  EXPECT_FALSE(replace_file(shared / "d.bin", [](int fd) { return ::write(fd, "new", 3) == 3; }, error));
  EXPECT_NE(error.find("d.bin"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(precious), "precious");
  struct stat st {};
  ASSERT_EQ(::stat(precious.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(std::filesystem::is_symlink(shared / "d.bin"));
}

// A file with a second name, or another owner, is written in place: a new
// file renamed over it would leave the other name with the old bytes, or
// take the file from its owner. The bytes are the new ones also where the
// new content has holes.
TEST(FileIo, ReplaceWritesInPlaceWhatARenameWouldNotKeep) {
  test::ScratchFolder dir;
  const auto target = dir / "t.bin";
  WriteFile(target, std::string(3 << 20, 'o'));
  std::filesystem::create_hard_link(target, dir / "other-name");
  const bool can_chown = ::chown(target.c_str(), 65534, 65534) == 0;
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  std::string error;
  const std::int64_t size = 2 << 20;
  const auto write_new = [&](int fd) { return ::ftruncate(fd, size) == 0 && write_at(fd, size - 3, "new", 3); };
  ASSERT_TRUE(replace_file(target, write_new, error, size))
      << error;
  const std::string expected = std::string(size - 3, '\0') + "new";
  EXPECT_EQ(ReadFile(target), expected);
  EXPECT_EQ(ReadFile(dir / "other-name"), expected);
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  if (can_chown) {
    EXPECT_EQ(after.st_uid, 65534u);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

// A signal that ends the program while a replacement is written takes the
// temporary file (as large as the file) away with it; the file stays.
TEST(FileIo, SignalDuringReplaceRemovesTheTemporary) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    test::ScratchFolder dir;
    WriteFile(dir / "t.bin", "good");
    const pid_t child = ::fork();
    if (child == 0) {
      std::string error;
      replace_file(dir / "t.bin", [sig](int fd) { return ::write(fd, "partial", 7) == 7 && ::raise(sig) == 0; },
                   error);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(ReadFile(dir / "t.bin"), "good");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  }
}

TEST(FileIo, CopyKeepsHolesAndBytes) {
  test::ScratchFolder dir;
  const long long size = 256LL << 20;
  test::MakeSparseFile(dir / "s.bin", size, "end");
  std::string error;
  ASSERT_TRUE(copy_file_safely(dir / "s.bin", dir / "c.bin", error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat((dir / "c.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size);
  EXPECT_LT(st.st_blocks * 512LL, 16LL << 20);  // still sparse
  int fd = ::open((dir / "c.bin").c_str(), O_RDONLY);
  char buf[4] = {};
  EXPECT_EQ(read_at(fd, size - 4, buf, 4), 4);
  ::close(fd);
  EXPECT_EQ(std::string(buf, 4), std::string("\0end", 4));
}

}  // namespace
}  // namespace octrune
