// Opening a 4 GB sparse file and jumping to its end, and finding a pattern
// near its end, next to xxd -s and grep -c on the same file. Peak memory is
// reported as a counter: it must stay bounded, far below the file's size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/hexeditor.h"

// Times the editor's open, jump and search, and runs xxd and grep as child processes on the same
// generated files for comparison. Big() and Dense() each build their file on first call, before
// the timing loop, and later benchmarks in the process reuse it. The dense file lives in the big
// file's folder, so BigFile's destructor removes both. Memory counters are high-water marks that
// never fall, so each one also reflects whatever ran earlier in the process.
extern char** environ;

namespace {

// 4294967296 bytes; the LL keeps the shift out of int, where it would overflow.
constexpr long long kSize = 4LL << 30;
const std::string kNeedle = "OCTRUNE-NEEDLE-7f3a";

// The sparse file: zeros up to the last 4 MB, which hold varied bytes and,
// 1 MB before the end, the needle.
struct BigFile {
  std::filesystem::path folder, file;
  long long needle_at = kSize - (1 << 20);

  BigFile() {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp writes the final name over the X's in place, so the pattern has to be a mutable
    // string. An unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/octrune-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    file = folder / "big.bin";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Growing the file by ftruncate writes no data; the unwritten part reads as zeros.
    if (fd < 0 || ::ftruncate(fd, kSize) != 0) std::abort();
    std::vector<char> tail(4 << 20);
    unsigned state = 12345;
    for (char& c : tail) {
      // Unsigned arithmetic wraps by definition, and the fixed seed gives the same bytes on each
      // run. The letter comes from the high bits because the low bits of such a generator repeat
      // quickly.
      state = state * 1103515245u + 12345u;
      c = static_cast<char>('a' + (state >> 16) % 26);  // no needle by chance: lower case only
    }
    // The tail goes first and the needle over it; the other order would wipe the needle out.
    if (::pwrite(fd, tail.data(), tail.size(), kSize - static_cast<long long>(tail.size())) < 0 ||
        ::pwrite(fd, kNeedle.data(), kNeedle.size(), needle_at) < 0)
      std::abort();
    ::close(fd);
  }
  ~BigFile() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

BigFile& Big() {
  static BigFile big;
  return big;
}

// Linux reports ru_maxrss in KiB, hence the division. For RUSAGE_CHILDREN it is the largest single
// child waited for, not a sum.
double PeakRssMiB(int who) {
  rusage u{};
  ::getrusage(who, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Runs a program with its output thrown away; returns its exit status.
int Run(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // The pointers lead into argv's own strings, which outlive the spawn call; the cast only
  // satisfies its signature.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and counts as -1, like one that could not be
  // started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_Octrune_OpenAndJumpToEnd(benchmark::State& state) {
  BigFile& big = Big();
  for (auto _ : state) {
    // Built inside the loop, so that each iteration pays for a fresh open.
    octrune::THexEditor ed(big.folder);
    if (!ed.LoadFromFile(big.file)) state.SkipWithError(ed.LastError().c_str());
    ed.GotoPosition(0, 2, true);
    // What the grid shows at the end: the last rows through the window.
    for (std::int64_t p = ed.CursorPosition() - 1023; p <= ed.CursorPosition(); ++p)
      benchmark::DoNotOptimize(ed.GetByte(p));
  }
  state.counters["peak_rss_MiB"] = PeakRssMiB(RUSAGE_SELF);
}
BENCHMARK(BM_Octrune_OpenAndJumpToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Xxd_SeekToEnd(benchmark::State& state) {
  BigFile& big = Big();
  for (auto _ : state) {
    // Starts at 4294966272, so xxd prints the last 1024 bytes, as many as the loop above reads.
    int rc = Run({"xxd", "-s", std::to_string(kSize - 1024), big.file.string()});
    if (rc != 0) state.SkipWithError("xxd failed");
  }
  state.counters["child_peak_rss_MiB"] = PeakRssMiB(RUSAGE_CHILDREN);
}
// Wall time is needed here: the work happens in a child, whose CPU time is not charged to this
// process.
BENCHMARK(BM_Xxd_SeekToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Octrune_FindNearEnd(benchmark::State& state) {
  BigFile& big = Big();
  octrune::THexEditor ed(big.folder);
  if (!ed.LoadFromFile(big.file)) state.SkipWithError(ed.LastError().c_str());
  for (auto _ : state) {
    // Comparing with the exact offset makes a match at a wrong place fail as well.
    std::int64_t at = ed.FindData(kNeedle, false, false, ed.DataSize() - 1, 0);
    if (at != big.needle_at) state.SkipWithError("needle not found");
  }
  state.counters["peak_rss_MiB"] = PeakRssMiB(RUSAGE_SELF);
}
BENCHMARK(BM_Octrune_FindNearEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A dense file, where no hole can be skipped: the search reads every byte.
struct DenseFile {
  static constexpr long long kDenseSize = 512LL << 20;
  // This initializer runs before the constructor body, so the shared folder exists by the time
  // open needs it.
  std::filesystem::path file = Big().folder / "dense.bin";
  long long needle_at = kDenseSize - 4096;

  DenseFile() {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    std::vector<char> block(1 << 20);
    unsigned state = 777;
    for (long long pos = 0; pos < kDenseSize; pos += static_cast<long long>(block.size())) {
      for (char& c : block) {
        state = state * 1103515245u + 12345u;
        // Remainder 0 becomes a line end and 1 to 25 become 'b' to 'z', so lines average about 26
        // bytes and grep has ordinary short lines to go through.
        c = static_cast<char>((state >> 16) % 26 ? 'a' + (state >> 16) % 26 : '\n');
      }
      if (::pwrite(fd, block.data(), block.size(), pos) < 0) std::abort();
    }
    if (::pwrite(fd, kNeedle.data(), kNeedle.size(), needle_at) < 0) std::abort();
    ::close(fd);
  }
};

DenseFile& Dense() {
  static DenseFile dense;
  return dense;
}

void BM_Octrune_FindNearEnd_Dense512M(benchmark::State& state) {
  DenseFile& dense = Dense();
  octrune::THexEditor ed(Big().folder);
  if (!ed.LoadFromFile(dense.file)) state.SkipWithError(ed.LastError().c_str());
  for (auto _ : state) {
    if (ed.FindData(kNeedle, false, false, ed.DataSize() - 1, 0) != dense.needle_at)
      state.SkipWithError("needle not found");
  }
  // Credits the whole file to each iteration, which yields a throughput comparable with grep's
  // below.
  state.SetBytesProcessed(state.iterations() * DenseFile::kDenseSize);
  state.counters["peak_rss_MiB"] = PeakRssMiB(RUSAGE_SELF);
}
BENCHMARK(BM_Octrune_FindNearEnd_Dense512M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Grep_CountNearEnd_Dense512M(benchmark::State& state) {
  DenseFile& dense = Dense();
  for (auto _ : state) {
    if (Run({"grep", "-c", kNeedle, dense.file.string()}) != 0) state.SkipWithError("grep failed");
  }
  state.SetBytesProcessed(state.iterations() * DenseFile::kDenseSize);
}
BENCHMARK(BM_Grep_CountNearEnd_Dense512M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Grep_CountNearEnd(benchmark::State& state) {
  BigFile& big = Big();
  for (auto _ : state) {
    int rc = Run({"grep", "-c", kNeedle, big.file.string()});
    if (rc != 0) state.SkipWithError("grep found nothing");
  }
  // Includes the children of earlier benchmarks, so xxd's peak is a floor for this figure when
  // both run.
  state.counters["child_peak_rss_MiB"] = PeakRssMiB(RUSAGE_CHILDREN);
}
BENCHMARK(BM_Grep_CountNearEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
