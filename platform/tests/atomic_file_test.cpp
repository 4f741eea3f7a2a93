#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform_test::gone_pid;
using platform_test::read;
using platform_test::ScratchFolder;

std::size_t entries(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(AtomicFile, WritesAndReplacesKeepingTheMode) {
  ScratchFolder dir;
  const fs::path target = dir / "a.ini";
  const std::string bytes("line\0with nul\n\xA4\xA4", 16);
  ASSERT_TRUE(platform::write_file_atomically(target, bytes));
  EXPECT_EQ(read(target), bytes);

  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(platform::write_file_atomically(target, "second"));
  EXPECT_EQ(read(target), "second");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(dir.path()), 1u);  // no temporary left behind

  ASSERT_TRUE(platform::write_file_atomically(target, ""));
  EXPECT_EQ(read(target), "");
}

// A file written in pieces shows up whole at the commit; a writer dropped
// before it leaves the old file and no temporary.
// A user's file replaced whole keeps its extended attributes (its access
// list among them); a private file does not take them over.
TEST(AtomicFile, AUsersFileKeepsItsAttributes) {
  ScratchFolder dir;
  const fs::path target = dir / "kept.txt";
  ASSERT_TRUE(platform::write_file_atomically(target, "old"));
  if (::setxattr(target.c_str(), "user.note", "mine", 4, 0) != 0) GTEST_SKIP() << "no user.* attributes here";
  ASSERT_TRUE(platform::write_file_atomically(target, "new"));
  EXPECT_EQ(read(target), "new");
  char value[8] = {};
  EXPECT_EQ(::getxattr(target.c_str(), "user.note", value, sizeof value), 4);
  EXPECT_EQ(std::string(value, 4), "mine");
  ASSERT_TRUE(platform::write_file_atomically(target, "private", nullptr, platform::FileAccess::Private));
  EXPECT_LT(::getxattr(target.c_str(), "user.note", value, sizeof value), 0);
}

TEST(AtomicFile, PiecewiseWriterReplacesOnlyOnCommit) {
  ScratchFolder dir;
  const fs::path target = dir / "out.csv";
  ASSERT_TRUE(platform::write_file_atomically(target, "old"));
  {
    platform::AtomicFileWriter file(target);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file.write("1,a\r\n"));
    ASSERT_TRUE(file.write("2,b\r\n"));
    EXPECT_EQ(read(target), "old");
  }
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(entries(dir.path()), 1u);

  platform::AtomicFileWriter file(target);
  ASSERT_TRUE(file.write("1,a\r\n") && file.write("2,b\r\n"));
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(read(target), "1,a\r\n2,b\r\n");
  EXPECT_EQ(entries(dir.path()), 1u);

  platform::AtomicFileWriter nowhere(dir / "missing" / "x.csv");
  EXPECT_FALSE(nowhere.ok());
  EXPECT_FALSE(nowhere.write("x"));
  EXPECT_FALSE(nowhere.commit());
  EXPECT_NE(nowhere.error().find("missing: "), std::string::npos) << nowhere.error();
}

// A new file gets 0666 less the umask, like any file the user writes,
// not the 0600 of the temporary it was written to.
TEST(AtomicFile, NewFilesGetTheUsualPermissions) {
  ScratchFolder dir;
  const mode_t old_mask = ::umask(002);
  EXPECT_EQ(platform::current_umask(), 002u);
  EXPECT_EQ(platform::user_file_mode(dir / "new"), 0664u);
  ASSERT_TRUE(platform::write_file_atomically(dir / "group.txt", "x"));
  ::umask(022);
  ASSERT_TRUE(platform::write_file_atomically(dir / "plain.txt", "x"));
  ::umask(old_mask);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "group.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  ASSERT_EQ(::stat((dir / "plain.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ::chmod((dir / "plain.txt").c_str(), 0600);
  EXPECT_EQ(platform::user_file_mode(dir / "plain.txt"), 0600u);  // a replaced file keeps its own
}

TEST(AtomicFile, WritesThroughASymbolicLink) {
  ScratchFolder dir;
  fs::create_directory(dir / "real");
  ASSERT_TRUE(platform::write_file_atomically(dir / "real" / "f", "old"));
  fs::create_symlink("real/f", dir / "link");
  ASSERT_TRUE(platform::write_file_atomically(dir / "link", "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(read(dir / "real" / "f"), "new");
}

TEST(AtomicFile, FailuresLeaveTheOldFileAndNoTemporary) {
  ScratchFolder dir;
  std::string error;
  EXPECT_FALSE(platform::write_file_atomically(dir / "missing" / "f", "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(platform::write_file_atomically(dir.path(), "x", &error));

  // A write that breaks off half way: the file size limit stops it.
  const fs::path target = dir / "keep.txt";
  ASSERT_TRUE(platform::write_file_atomically(target, "good contents"));
  rlimit old_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = platform::write_file_atomically(target, std::string(8192, 'x'), &error);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_EQ(read(target), "good contents");
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, AFifoIsRefusedNotReplaced) {
  // The rename would put a plain file in its place (and, for root, in
  // place of a device such as /dev/null).
  ScratchFolder dir;
  const fs::path pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink("pipe", dir / "link");
  for (const fs::path& target : {pipe, dir / "link"}) {
    std::string error;
    EXPECT_FALSE(platform::write_file_atomically(target, "x", &error)) << target;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    platform::AtomicFileWriter writer(target);
    EXPECT_FALSE(writer.write("x"));
    EXPECT_FALSE(writer.commit());
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(entries(dir.path()), 2u);
}

// A read-modify-write, emptying a file and the registry meet a FIFO (no
// writer ever comes), a device that never ends, a folder: each is refused
// at once, naming the file, and stays as it was; nothing is read from it.
TEST(AtomicFile, NothingWaitsOnWhatIsNotAPlainFile) {
  ScratchFolder dir;
  const platform_test::EnvOverride home("SCRIVANE_HOME", dir.path().string());
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", dir / "to-pipe");
  fs::create_symlink("/dev/zero", dir / "to-zero");
  fs::create_directory(dir / "folder");
  struct Case {
    const char* name;
    const char* shown;  // the file the name leads to
    const char* reason;
  } const cases[] = {{"pipe", "/pipe", "not a regular file"},
                     {"to-pipe", "/pipe", "not a regular file"},
                     {"to-zero", "/dev/zero", "not a regular file"},
                     {"folder", "/folder", "is a folder"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    bool called = false;
    EXPECT_FALSE(platform::update_file_atomically(dir / c.name, [&](std::string&) { return called = true; }, &error));
    EXPECT_FALSE(called);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find(std::string(c.shown) + ": "), std::string::npos) << error;
    std::string bytes;
    EXPECT_FALSE(platform::read_whole_file(dir / c.name, bytes));
    if (std::string(c.name) != "folder") {
      EXPECT_FALSE(platform::empty_file_in_place(dir / c.name, &error));
      EXPECT_NE(error.find(std::string(c.shown) + ": not a regular file"), std::string::npos) << error;
    }
  }
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  // The registry's store as a FIFO reads as empty and is not written.
  ASSERT_EQ(::mkfifo((dir / "registry.ini").c_str(), 0600), 0);
  EXPECT_FALSE(platform::registry_get_string(platform::RegistryRoot::CurrentUser, "Software\\X", "v"));
  EXPECT_FALSE(platform::registry_set_string(platform::RegistryRoot::CurrentUser, "Software\\X", "v", "1"));
  EXPECT_NE(platform::registry_write_problem().find("registry.ini: not a regular file"), std::string::npos)
      << platform::registry_write_problem();
  EXPECT_TRUE(fs::is_fifo(dir / "registry.ini"));
}

TEST(AtomicFile, UpdateSeesTheCurrentContents) {
  ScratchFolder dir;
  const fs::path target = dir / "counter";
  auto append_x = [](std::string& bytes) {
    bytes += "x";
    return true;
  };
  ASSERT_TRUE(platform::update_file_atomically(target, append_x));  // missing: starts empty
  ASSERT_TRUE(platform::update_file_atomically(target, append_x));
  EXPECT_EQ(read(target), "xx");

  // Nothing changed: nothing written, nothing created.
  const fs::path untouched = dir / "untouched";
  EXPECT_TRUE(platform::update_file_atomically(untouched, [](std::string&) { return false; }));
  EXPECT_FALSE(fs::exists(untouched));

  // A target that exists but cannot be read is never replaced.
  fs::create_directory(dir / "a-folder");
  std::string error;
  bool called = false;
  EXPECT_FALSE(platform::update_file_atomically(dir / "a-folder", [&](std::string&) { return called = true; }, &error));
  EXPECT_FALSE(called);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(dir / "a-folder"));
  EXPECT_FALSE(platform::update_file_atomically(dir / "missing" / "f", append_x));
}

// Settings that hold paths and passwords: 0600 whatever the umask, and an
// existing file loses group and other access.
TEST(AtomicFile, PrivateFilesAreForTheUserAlone) {
  ScratchFolder dir;
  const mode_t old_mask = ::umask(002);
  ASSERT_TRUE(platform::write_file_atomically(dir / "new.ini", "x", nullptr, platform::FileAccess::Private));
  ASSERT_TRUE(platform::write_file_atomically(dir / "old.ini", "x"));
  ::chmod((dir / "old.ini").c_str(), 0664);
  ASSERT_TRUE(platform::update_file_atomically(dir / "old.ini", [](std::string& b) { return !(b += "y").empty(); },
                                               nullptr, platform::FileAccess::Private));
  ::umask(old_mask);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "new.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat((dir / "old.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(read(dir / "old.ini"), "xy");
}

void age(const fs::path& p) {
  const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old_times, 0), 0);
}

// The temporaries of writes killed midway go with the next write of the
// same file; what may still be in use, and every other name, stays: above
// all a name without our mark, which may be the user's own file.
TEST(AtomicFile, AWriteRemovesWhatKilledWritesOfItsFileLeft) {
  ScratchFolder dir;
  const std::string dead = std::to_string(gone_pid()), alive = std::to_string(::getpid());
  const std::string ours = ".a.txt.scrivane-tmp.";
  const std::vector<std::string> stale = {ours + dead + ".Ab12Cd", ours + dead + ".zzzzzz"};
  const std::vector<std::string> kept = {
      ours + alive + ".Ab12Cd",        // a living process's save in flight
      ".b.txt.scrivane-tmp." + dead + ".Ab12Cd",  // another document's
      ours + "Ab12Cd",                 // no pid: could be anybody's file
      ours + dead + ".Ab12Cd.x",       // not what mkstemp makes
      ".a.txt." + dead + ".Ab12Cd",    // the older form: a user may name a file so
      ".a.txt.2024.backup",
      "a.txt.scrivane-tmp." + dead + ".Ab12Cd",
  };
  for (const std::string& name : stale) std::ofstream(dir / name) << "half";
  for (const std::string& name : kept) std::ofstream(dir / name) << "other";
  std::ofstream(dir / (ours + dead + ".Fresh1")) << "new";  // newer than this run: kept
  for (const std::string& name : stale) age(dir / name);
  for (const std::string& name : kept) age(dir / name);
  fs::create_directory(dir / (ours + dead + ".Folder"));
  age(dir / (ours + dead + ".Folder"));
  fs::create_symlink("a.txt", dir / (ours + dead + ".Linked"));

  ASSERT_TRUE(platform::write_file_atomically(dir / "a.txt", "saved"));
  EXPECT_EQ(read(dir / "a.txt"), "saved");
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::exists(dir / (ours + dead + ".Fresh1")));
  EXPECT_TRUE(fs::is_directory(dir / (ours + dead + ".Folder")));
  EXPECT_TRUE(fs::is_symlink(dir / (ours + dead + ".Linked")));
  // The temporary of a write carries the mark and the writer's pid.
  EXPECT_EQ(platform::temp_file_pattern(dir / "a.txt"), (dir / (ours + alive + ".XXXXXX")).string());
}

// A name so long that the mark and the pid would not fit beside it is cut,
// and the write and the sweep both work with the cut name.
TEST(AtomicFile, AVeryLongNameStillGetsATemporary) {
  ScratchFolder dir;
  const std::string name(250, 'n');
  ASSERT_TRUE(platform::write_file_atomically(dir / name, "saved"));
  EXPECT_EQ(read(dir / name), "saved");
  const std::string pattern = fs::path(platform::temp_file_pattern(dir / name)).filename().string();
  EXPECT_LE(pattern.size(), static_cast<std::size_t>(NAME_MAX));
  const std::string dead = std::to_string(gone_pid());
  const std::string stale = pattern.substr(0, pattern.find(".scrivane-tmp.")) + ".scrivane-tmp." + dead + ".Ab12Cd";
  std::ofstream(dir / stale) << "half";
  age(dir / stale);
  ASSERT_TRUE(platform::write_file_atomically(dir / name, "again"));
  EXPECT_FALSE(fs::exists(dir / stale));
}

// The sweep reads a folder too big for one batch of names: every stale
// temporary goes, wherever it stands among the others, and nothing else.
TEST(AtomicFile, TheSweepFindsEveryStaleTemporaryInABigFolder) {
  ScratchFolder dir;
  const std::string dead = std::to_string(gone_pid());
  std::vector<std::string> stale;
  for (int i = 0; i < 600; ++i) {
    const std::string filler = std::string(120, 'f') + std::to_string(i);
    std::ofstream(dir / filler) << "keep";
    age(dir / filler);
    if (i % 100 == 0) {
      for (const char* doc : {"a.txt", "b.txt"}) {
        std::string letters = "Ab12C" + std::string(1, static_cast<char>('a' + i / 100));
        stale.push_back(std::string(".") + doc + ".scrivane-tmp." + dead + "." + letters);
        std::ofstream(dir / stale.back()) << "half";
        age(dir / stale.back());
      }
    }
  }
  ASSERT_TRUE(platform::write_file_atomically(dir / "a.txt", "saved"));
  std::size_t left = 0;
  for (const std::string& name : stale) left += fs::exists(dir / name);
  EXPECT_EQ(left, 6u);  // b.txt's, which a write of a.txt leaves
  EXPECT_EQ(platform::remove_stale_temp_files_in(dir.path()), 6);
  EXPECT_EQ(entries(dir.path()), 601u);
}

// A write's temporary is a new file of the user's alone, named as the
// sweep knows its own: the mark, the pid and six letters or digits.
TEST(AtomicFile, TemporariesAreNewPrivateFilesWithTheMark) {
  ScratchFolder dir;
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::string names[2];
  for (std::string& name : names) {
    const int fd = platform::make_temp_file_at(folder, "a.txt", name);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u & ~platform::current_umask());
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    ::close(fd);
    const std::string head = ".a.txt.scrivane-tmp." + std::to_string(::getpid()) + ".";
    ASSERT_EQ(name.size(), head.size() + 6) << name;
    EXPECT_EQ(name.compare(0, head.size(), head), 0) << name;
    for (char c : name.substr(head.size())) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
  }
  EXPECT_NE(names[0], names[1]);
  EXPECT_EQ(::close(folder), 0);
  errno = 0;
  EXPECT_EQ(platform::make_temp_file_at(-1, "a.txt", names[0]), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(AtomicFile, ReadingWhatIsNotAFileFails) {
  ScratchFolder dir;
  std::string bytes = "stale";
  EXPECT_FALSE(platform::read_whole_file(dir / "none", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(platform::read_whole_file(dir.path(), bytes));
}

}  // namespace
