#include "platform/save_lock.h"
#include "platform/extended_attributes.h"
#include "platform/folders.h"
#include "platform/link_target.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::SaveLock;
using platform::UpdateLock;
using platform_test::EnvOverride;
using platform_test::ScratchFolder;
using Clock = std::chrono::steady_clock;

// A process that holds a lock until it is ended: body runs in a child (as
// the user nobody when as_nobody), which then writes a byte on a pipe and
// waits; the parent goes on once the byte came. Ended (and waited for)
// with the object.
class Holder {
 public:
  explicit Holder(const std::function<bool()>& body, bool as_nobody = false) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      if (as_nobody) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
          ::_exit(2);
      }
      if (!body()) ::_exit(3);
      const char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(4);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    held_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~Holder() { end(SIGKILL); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool held() const { return held_; }
  // Ends the holder by sig; its wait status.
  int end(int sig) {
    if (pid_ <= 0) return status_;
    ::kill(pid_, sig);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
  int status_ = 0;
};

bool lock_path(const fs::path& path, int how) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd >= 0 && ::flock(fd, how | LOCK_NB) == 0;  // held as long as the process lives
}

std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

fs::path locks_folder() { return platform::runtime_folder() / "save-locks"; }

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

// Another user who may read a shared folder (0777) and a settings file in
// it holds a lock, shared or exclusive, on both: every write of the file
// (a setting, a read-modify-write, emptying it) goes through at once,
// and no lock file of the user's lands in that folder.
TEST(UpdateLock, AnotherUsersLocksHoldNoWriteBack) {
  if (::geteuid() != 0 || !::getpwnam("nobody")) GTEST_SKIP() << "acting as the user nobody needs root";
  ScratchFolder dir;
  const EnvOverride runtime("XDG_RUNTIME_DIR", std::nullopt);
  const EnvOverride temp("TMPDIR", (dir / "tmp").string());
  const EnvOverride home("SCRIVANE_HOME", (dir / "home").string());
  fs::create_directory(dir / "tmp");
  fs::permissions(dir.path(), fs::perms::all);  // nobody must reach the shared folder
  const fs::path shared = dir / "shared", file = shared / "x.ini";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all);
  std::ofstream(file) << "[a]\nk=1\n";
  fs::permissions(file, fs::perms::all);
  for (const int how : {LOCK_SH, LOCK_EX}) {
    SCOPED_TRACE(how == LOCK_SH ? "flock -s" : "flock -x");
    Holder other([&] { return lock_path(shared, how) && lock_path(file, how); }, true);
    ASSERT_TRUE(other.held());
    const auto start = Clock::now();
    EXPECT_TRUE(platform::write_profile_string("a", "k", "3", file.string())) << platform::profile_write_problem();
    EXPECT_EQ(platform::get_profile_string("a", "k", "", file.string()), "3");
    std::string error;
    EXPECT_TRUE(platform::update_file_atomically(file, [](std::string& b) { return !(b += "x=1\n").empty(); }, &error))
        << error;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "a write waited for another user";
  }
  EXPECT_TRUE(platform::empty_file_in_place(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(files_in(shared), std::vector<std::string>{"x.ini"});
}

// A program of the user's own that holds the name keeps a second writer
// out, for a while only: the second takes it once it is let go, and gives
// up after its wait while it is not (the write then fails, saying why).
TEST(UpdateLock, AProgramOfTheUsersIsWaitedForABoundedTime) {
  ScratchFolder dir;
  const EnvOverride runtime("XDG_RUNTIME_DIR", std::nullopt);
  const EnvOverride temp("TMPDIR", dir.path().string());
  platform::HeldFolder folder;
  std::string why;
  ASSERT_TRUE(platform::open_own_folder(dir.path(), folder, why)) << why;
  Holder first([&] {
    static UpdateLock lock;  // lives as long as the child
    return lock.take(folder, "list.txt", std::chrono::milliseconds(0)) == UpdateLock::Outcome::Held;
  });
  ASSERT_TRUE(first.held());
  UpdateLock second;
  const auto start = Clock::now();
  EXPECT_EQ(second.take(folder, "list.txt", std::chrono::milliseconds(300)), UpdateLock::Outcome::Busy);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(second.take(folder, "other.txt", std::chrono::milliseconds(0)), UpdateLock::Outcome::Held);
  first.end(SIGKILL);  // a holder killed outright lets go too
  EXPECT_EQ(second.take(folder, "list.txt", std::chrono::seconds(5)), UpdateLock::Outcome::Held);
}

// A save's lock file goes with a signal that ends the program, whichever
// signal and whenever it comes while the lock is held; one a killed program
// left (nobody holds it) is swept by the next program's first lock, and a
// lock a living program holds stays.
TEST(SaveLock, NoLockFileOutlivesItsProgram) {
  ScratchFolder dir;
  const EnvOverride runtime("XDG_RUNTIME_DIR", std::nullopt);
  const EnvOverride temp("TMPDIR", dir.path().string());
  const fs::path file = dir / "f.txt";
  std::ofstream(file) << "text";
  const rlimit no_core{0, 0};
  for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    for (const bool both : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (both ? ", a save and an update" : ", a save"));
      Holder save([&] {
        ::setrlimit(RLIMIT_CORE, &no_core);
        static SaveLock lock;
        static UpdateLock update;
        static platform::HeldFolder folder;
        std::string why;
        return lock.take(file) == SaveLock::Outcome::Held &&
               (!both || (platform::open_own_folder(dir.path(), folder, why) &&
                          update.take(folder, "f.txt", std::chrono::milliseconds(0)) == UpdateLock::Outcome::Held));
      });
      ASSERT_TRUE(save.held());
      EXPECT_EQ(files_in(locks_folder()).size(), both ? 2u : 1u);
      const int status = save.end(sig);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      EXPECT_TRUE(files_in(locks_folder()).empty());
    }
  }
  // Killed outright: the lock file stays until a later program's first lock.
  Holder killed([&] {
    static SaveLock lock;
    return lock.take(file) == SaveLock::Outcome::Held;
  });
  ASSERT_TRUE(killed.held());
  const fs::path other = dir / "g.txt";
  std::ofstream(other) << "text";
  Holder living([&] {
    static SaveLock lock;
    return lock.take(other) == SaveLock::Outcome::Held;
  });
  ASSERT_TRUE(living.held());
  killed.end(SIGKILL);
  ASSERT_EQ(files_in(locks_folder()).size(), 2u);
  std::ofstream(locks_folder() / "notes") << "not a lock file";
  EXPECT_EQ(platform::remove_stale_lock_files(), 1);
  EXPECT_EQ(files_in(locks_folder()).size(), 2u);  // the living one's, and the file of another name
  SaveLock again;
  EXPECT_EQ(again.take(file), SaveLock::Outcome::Held);
  EXPECT_EQ(again.take(other), SaveLock::Outcome::Busy);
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
