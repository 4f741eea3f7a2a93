/*
 * Checks the functions that open, read and test files and that accept regular ones only. Unfit
 * names go through four functions, which must all refuse. A 10-byte file is then read with a cap
 * at its size and one just below.
 */
#include "platform/regular_file.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform_test::ScratchFolder;

// Each of these would block or never end if opened the plain way; all must
// come back at once with a message naming the file.
TEST(RegularFile, RefusesWhatIsNotAPlainFile) {
  ScratchFolder dir;
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    fs::path name;
    const char* says;
  } cases[] = {
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {dir.path(), "is a folder"},
      {dir / "missing", "No such file"},
      {"", "No file name"},
  };
  // A negative descriptor, false and a null stream are the ways these functions refuse a name.
  for (const auto& c : cases) {
    std::string error, text;
    EXPECT_LT(platform::open_regular_file(c.name, error), 0) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_FALSE(platform::read_regular_file(c.name, 1 << 20, text, error)) << c.name;
    EXPECT_EQ(platform::fopen_regular_file(c.name), nullptr) << c.name;
    EXPECT_FALSE(platform::names_plain_file(c.name)) << c.name;
  }
}

TEST(RegularFile, ReadsAPlainFileUpToTheCap) {
  ScratchFolder dir;
  const fs::path file = dir / "a.txt";
  std::ofstream(file) << "0123456789";
  std::string text, error;
  // The cap is inclusive: 10 bytes fit a cap of 10, while the cap of 9 below refuses them.
  ASSERT_TRUE(platform::read_regular_file(file, 10, text, error)) << error;
  EXPECT_EQ(text, "0123456789");
  EXPECT_TRUE(platform::names_plain_file(file));
  std::FILE* stream = platform::fopen_regular_file(file);
  ASSERT_NE(stream, nullptr);
  char first = 0;
  EXPECT_EQ(std::fread(&first, 1, 1, stream), 1u);
  EXPECT_EQ(first, '0');
  std::fclose(stream);
  EXPECT_FALSE(platform::read_regular_file(file, 9, text, error));
  EXPECT_NE(error.find("larger than 9 bytes"), std::string::npos) << error;
  // text still held the ten digits from the first read, so the refused one must have cleared it.
  EXPECT_TRUE(text.empty());
}

}  // namespace
