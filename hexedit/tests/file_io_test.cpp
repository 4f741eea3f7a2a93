// Safe file replacement and sparse copies.
#include "core/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
