// Writes stopped midway, each in a child process of its own: by the signals
// that end a program, by a full folder's last room, by the file-size
// limit. The target is old or new byte for byte, and nothing of the write
// stays behind.
#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"
#include "platform/stopping_signals.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform_test::gone_pid;
using platform_test::read;
using platform_test::ScratchFolder;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// Runs body in a child process; how it ended (its wait status).
int in_child(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

const int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM};

// A signal that ends the program while a write is on its way takes the
// temporary with it, whatever the signal; the target keeps its old bytes,
// and the program ends as the signal would have ended it.
TEST(StoppedWrites, ASignalTakesTheTemporaryOfAWriteAndLeavesTheOldFile) {
  for (const int sig : kEndingSignals) {
    ScratchFolder dir;
    std::ofstream(dir / "out.csv") << "old";
    // Core dumps of SIGQUIT would only slow the test.
    const int status = in_child([&] {
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      platform::AtomicFileWriter out(dir / "out.csv");
      if (!out.ok() || !out.write(std::string(1 << 20, 'n'))) ::_exit(3);
      ::raise(sig);
      ::_exit(4);  // not reached
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(sig) << " " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(read(dir / "out.csv"), "old") << strsignal(sig);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.csv"}) << strsignal(sig);
  }
}

// Where the program ignores a signal (nohup) it stays ignored, and one the
// program handles itself stays the program's.
TEST(StoppedWrites, ASignalIgnoredOrHandledStaysSo) {
  ScratchFolder dir;
  const int status = in_child([&] {
    ::signal(SIGHUP, SIG_IGN);
    static volatile sig_atomic_t seen = 0;
    ::signal(SIGUSR1, [](int) { seen = 1; });
    platform::AtomicFileWriter out(dir / "f.txt");
    ::raise(SIGHUP);
    ::raise(SIGUSR1);
    if (seen != 1 || !out.write("new") || !out.commit()) ::_exit(3);
    ::_exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read(dir / "f.txt"), "new");
}

// Work that must not stop halfway (a file written in place) is finished
// before the signal that came meanwhile ends the program, in any thread,
// and the files registered go then too.
TEST(StoppedWrites, HeldSignalsEndTheProgramOnlyOnceTheWorkIsDone) {
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    ScratchFolder dir;
    const int status = in_child([&] {
      std::ofstream(dir / "temporary") << "x";
      const platform::RemovedOnSignal temporary(dir / "temporary");
      {
        const platform::StoppingSignalsHeld outer;
        {
          const platform::StoppingSignalsHeld inner;
          ::kill(::getpid(), sig);
          std::ofstream(dir / "first") << "done";
        }
        // Still held by the outer one.
        std::ofstream(dir / "second") << "done";
      }
      std::ofstream(dir / "after") << "not reached";
      ::_exit(5);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(sig) << " " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(fs::exists(dir / "first"));
    EXPECT_TRUE(fs::exists(dir / "second"));
    EXPECT_FALSE(fs::exists(dir / "after"));
    EXPECT_FALSE(fs::exists(dir / "temporary"));
  }
  // No signal: the work goes on after the hold as before.
  ScratchFolder dir;
  const int status = in_child([&] {
    { const platform::StoppingSignalsHeld held; }
    ::_exit(7);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// What a killed export left is proven ours and removed before the new
// temporary is made: on a folder with no room left but that, the export
// that fits goes through. (The room is a file-size limit here: the sweep
// comes first whatever the limit, and a full file system behaves alike,
// see the programs' own tests.)
TEST(StoppedWrites, WhatAKilledWriteLeftGoesBeforeTheNextWriteNeedsItsRoom) {
  ScratchFolder dir;
  std::ofstream(dir / "o.csv") << "old";
  const std::string stale = ".o.csv.scrivane-tmp." + std::to_string(gone_pid()) + ".Ab12Cd";
  std::ofstream(dir / stale) << std::string(4096, 'h');
  const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / stale).c_str(), old_times, 0), 0);
  platform::AtomicFileWriter out(dir / "o.csv");
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_FALSE(fs::exists(dir / stale)) << "swept only after the write";
  ASSERT_TRUE(out.write("new") && out.commit()) << out.error();
  EXPECT_EQ(read(dir / "o.csv"), "new");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"o.csv"});
}

// Under a file-size limit the size of the file copied, the copy is whole
// (the kernel's copy refuses the step that finds nothing left to copy);
// one byte more than the limit fails, and the reason names the limit.
TEST(StoppedWrites, ACopyAsLargeAsTheFileSizeLimitGoesThrough) {
  ScratchFolder dir;
  const std::string bytes(8192, 'b');
  std::ofstream(dir / "src") << bytes;
  for (const rlim_t limit : {rlim_t{8192}, rlim_t{8191}}) {
    const int status = in_child([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit fsize{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &fsize);
      const int in = ::open((dir / "src").c_str(), O_RDONLY | O_CLOEXEC);
      int result = 3;
      {
        platform::AtomicFileWriter out(dir / ("copy" + std::to_string(limit)));
        if (in >= 0 && out.ok())
          result = out.copy_from(in) && out.commit() ? 0 : out.error().find("ulimit -f") != std::string::npos ? 1 : 4;
      }  // a copy not committed goes with its writer
      ::_exit(result);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (limit == 8192) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(read(dir / "copy8192"), bytes);
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 1) << "the failure names the file-size limit";
      EXPECT_FALSE(fs::exists(dir / "copy8191"));
    }
  }
  EXPECT_EQ(names_in(dir.path()).size(), 2u);
}

}  // namespace
