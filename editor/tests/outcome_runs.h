#pragma once
// Runs of the scrivane program for the tables of commands that write,
// move, print, transfer or send: each case a fresh process (a batch run or
// a headless run) in a folder of its own, all of a table side by side, and
// what each ended with. Also the failing targets a run may be pointed at:
// a read-only and a full file system (tmpfs in a mount namespace of the
// test's own: needs root), a missing folder, a FIFO and a folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace outcome_runs {

namespace fs = std::filesystem;

// A table too long for one program under the sanitizers is cut into
// programs of one source, each built with its share (OUTCOME_SHARD of
// OUTCOME_SHARDS) and run by CTest side by side.
#ifndef OUTCOME_SHARDS
#define OUTCOME_SHARDS 1
#define OUTCOME_SHARD 0
#endif
inline bool in_this_shard(int row) { return row % OUTCOME_SHARDS == OUTCOME_SHARD; }

enum class Mode { Batch, Headless };
inline const char* mode_name(Mode m) { return m == Mode::Batch ? "/B" : "--headless"; }

inline std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void put_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// One run: the macro in `mode` (a batch run's [autoexec] ends with
// [all quit]; a headless run's macro ends by noting %Error in %e).
struct Job {
  std::string label;
  Mode mode = Mode::Batch;
  std::string macro;
  fs::path dir;                        // the run's folder: its working folder, HOME and temp folder
  std::vector<std::string> env;        // NAME=VALUE more
  std::vector<std::string> files;      // named on the command line
};

struct Ended {
  int status = -1;  // the exit status; -1 for a signal, 124 when it had to be stopped
  std::string out, err;
  // %Error after the command: "1" when the headless run noted it so (or the
  // command raised an error, which ends its macro), "" for a batch run.
  bool error_set() const {
    if (out.find("\n%e=1\n") != std::string::npos) return true;
    return out.rfind("error ", 0) == 0 && out.compare(0, 8, "error 0\n") != 0;
  }
};

// Starts every run at once and waits for them all (at most 90 s each).
inline std::vector<Ended> run_all(const std::vector<Job>& runs) {
  const fs::path scrivane = fs::path(SCRIVANE_BIN_DIR) / "scrivane";
  std::vector<pid_t> pids;
  for (const Job& r : runs) {
    fs::create_directories(r.dir / "home");
    fs::create_directories(r.dir / "tmp");
    std::vector<std::string> args{scrivane.string()};
    if (r.mode == Mode::Batch) {
      put_file(r.dir / "job.pro", "def autoexec=" + r.macro + "[all quit]\n");
      args.push_back("/B");
      args.push_back("/P=" + (r.dir / "job.pro").string());
    } else {
      put_file(r.dir / "m.pro", r.macro + "[%e=%Error]");
      args.push_back("--headless");
      args.push_back((r.dir / "m.pro").string());
    }
    args.insert(args.end(), r.files.begin(), r.files.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("HOME", r.dir.c_str(), 1);
      ::setenv("SCRIVANE_HOME", (r.dir / "home").c_str(), 1);
      ::setenv("TMPDIR", (r.dir / "tmp").c_str(), 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      for (const std::string& e : r.env) ::putenv(const_cast<char*>(e.c_str()));
      if (::chdir(r.dir.c_str()) != 0) ::_exit(126);
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open((r.dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open((r.dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    pids.push_back(pid);
  }
  std::vector<Ended> results(runs.size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  std::size_t left = pids.size();
  std::vector<bool> done(pids.size(), false);
  while (left > 0) {
    for (std::size_t i = 0; i < pids.size(); ++i) {
      if (done[i]) continue;
      int status = 0;
      const pid_t got = ::waitpid(pids[i], &status, WNOHANG);
      if (got == 0 && std::chrono::steady_clock::now() < deadline) continue;
      if (got == 0) {
        ::kill(pids[i], SIGKILL);
        ::waitpid(pids[i], &status, 0);
        results[i].status = 124;
      } else {
        results[i].status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      done[i] = true;
      --left;
      results[i].out = file_bytes(runs[i].dir / "out");
      results[i].err = file_bytes(runs[i].dir / "err");
    }
    if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return results;
}

// The names of the files the commands read (a run's folder holds them).
inline constexpr const char* kSourceNames[] = {"src.txt", "mv.txt", "gb.txt", "src.xml", "doc.txt"};

// The kinds of target a write may be pointed at that it cannot write.
enum class Target { ReadOnly, Full, MissingFolder, Fifo, Folder };
inline const char* target_name(Target t) {
  switch (t) {
    case Target::ReadOnly: return "read-only file system";
    case Target::Full: return "full file system";
    case Target::MissingFolder: return "missing folder";
    case Target::Fifo: return "FIFO";
    case Target::Folder: return "folder";
  }
  return "";
}

// The shared failing file systems, mounted in a mount namespace of this
// test program's own (the runs it starts inherit it): ro/ read-only and
// full/ without room. Without root they are not there and their cases skip.
class FailingFileSystems {
 public:
  explicit FailingFileSystems(const fs::path& top) : top_(top) {
    fs::create_directories(top / "ro");
    fs::create_directories(top / "full");
    if (::geteuid() != 0) {
      why_not_ = "read-only and full file systems need root (a private mount)";
      return;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why_not_ = "no private mount namespace here";
      return;
    }
    const std::string ro = (top / "ro").string(), full = (top / "full").string();
    if (::mount("tmpfs", ro.c_str(), "tmpfs", 0, "size=256k") != 0 ||
        ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0) {
      why_not_ = "tmpfs cannot be mounted";
      return;
    }
    put_file(top / "ro" / "kept.txt", "kept\r\n");
    ::mount("tmpfs", ro.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k");
    // Filled to the last block.
    std::ofstream fill(top / "full" / "fill", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && fill.write(block.data(), static_cast<std::streamsize>(block.size())); ++i) {
    }
  }
  ~FailingFileSystems() {
    if (why_not_.empty()) {
      ::umount2((top_ / "ro").c_str(), MNT_DETACH);
      ::umount2((top_ / "full").c_str(), MNT_DETACH);
    }
  }
  bool usable(Target t) const { return (t != Target::ReadOnly && t != Target::Full) || why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }

  // The target of this kind for a run in dir (ro/ and full/ are shared:
  // each run names its own file there).
  fs::path target(Target t, const fs::path& dir, const std::string& name) const {
    fs::create_directories(dir);
    switch (t) {
      case Target::ReadOnly: return top_ / "ro" / (dir.filename().string() + "-" + name);
      case Target::Full: return top_ / "full" / (dir.filename().string() + "-" + name);
      case Target::MissingFolder: return dir / "nofolder" / name;
      case Target::Fifo: {
        fs::create_directories(dir);
        ::mkfifo((dir / name).c_str(), 0644);
        return dir / name;
      }
      case Target::Folder:
        // A command that writes into a folder it is given (as cp does)
        // meets a folder there too: one named as each source is.
        for (const char* source : kSourceNames) fs::create_directories(dir / name / source);
        return dir / name;
    }
    return {};
  }
  // Whether the target is as the run found it: nothing made in ro/ or
  // full/ or the missing folder, the FIFO a FIFO, the folder an empty one.
  ::testing::AssertionResult untouched(Target t, const fs::path& target) const {
    std::error_code ec;
    switch (t) {
      case Target::ReadOnly:
      case Target::MissingFolder:
        if (fs::exists(fs::symlink_status(target, ec))) return ::testing::AssertionFailure() << target << " was made";
        if (t == Target::MissingFolder && fs::exists(target.parent_path()))
          return ::testing::AssertionFailure() << target.parent_path() << " was made";
        break;
      case Target::Full:
        for (const auto& e : fs::directory_iterator(top_ / "full"))
          if (e.path().filename() != "fill") return ::testing::AssertionFailure() << e.path() << " was left";
        break;
      case Target::Fifo:
        if (!fs::is_fifo(target)) return ::testing::AssertionFailure() << target << " is no longer a FIFO";
        break;
      case Target::Folder: {
        std::size_t held = 0;
        for (const auto& e : fs::directory_iterator(target, ec)) {
          ++held;
          if (!fs::is_directory(e.symlink_status()) || !fs::is_empty(e.path()))
            return ::testing::AssertionFailure() << e.path() << " was written in the folder";
        }
        if (!fs::is_directory(target) || held != std::size(kSourceNames))
          return ::testing::AssertionFailure() << target << " is not the folder it was";
        break;
      }
    }
    return ::testing::AssertionSuccess();
  }

 private:
  fs::path top_;
  std::string why_not_;
};

// A table's test suite: its folder (top_) and the failing file systems in
// it, made once for all its tests.
class FailingTargetsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    top_ = fs::temp_directory_path() / ("failing_targets_" + std::to_string(::getpid()));
    fs::remove_all(top_);
    fs::create_directories(top_);
    systems_ = new FailingFileSystems(top_);
  }
  static void TearDownTestSuite() {
    delete systems_;
    systems_ = nullptr;
    std::error_code ec;
    fs::remove_all(top_, ec);
  }
  static inline fs::path top_;
  static inline FailingFileSystems* systems_ = nullptr;
};

}  // namespace outcome_runs
