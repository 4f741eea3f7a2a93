#pragma once
// What the benchmarks share: a scratch folder under TMPDIR that goes away
// at exit with everything written into it, and a main that prints, after
// the usual table, each measurement's rate against its peer's from the same
// run (the absolute times of a busy machine vary; the ratios far less).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bench/zh_tw_text.h"

namespace bench {

namespace fs = std::filesystem;

// A folder of this run's below base, named after the program, made new
// (mkdtemp: the user's alone, never one that was there) and gone with
// everything in it when the object goes. Only a folder this run made is
// removed: one that could not be made leaves base as it was.
struct RunFolder {
  fs::path path;
  bool made = false;
  explicit RunFolder(const fs::path& base) {
    std::error_code ec;
    const std::string exe = fs::read_symlink("/proc/self/exe", ec).filename().string();
    fs::create_directories(base, ec);
    std::string pattern = (base / (exe + "-XXXXXX")).string();
    made = ::mkdtemp(pattern.data()) != nullptr;
    path = made ? fs::path(pattern) : base / (exe + "-unmade");
  }
  ~RunFolder() {
    std::error_code ec;
    if (made) fs::remove_all(path, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
};

// This run's folder below $TMPDIR (or /tmp), made on first use.
inline const fs::path& scratch_folder() {
  static const RunFolder folder([] {
    std::error_code ec;
    return fs::temp_directory_path(ec);
  }());
  return folder.path;
}

// Starts a command as a whole process, its input empty and its output and
// errors into the named files (made or emptied); its pid, or -1 when it did
// not start.
inline pid_t spawn_into(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        const std::string& out, const std::string& err) {
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return started == 0 ? pid : -1;
}

// The same with its output dropped.
inline pid_t spawn_quietly(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return spawn_into(args, env, "/dev/null", "/dev/null");
}

// The same, waited for: its exit status, or -1 when it did not start or
// end normally.
inline int run_quietly(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  const pid_t pid = spawn_quietly(args, env);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A whole process measured: its wall time, its own peak resident memory
// and its exit status (-1 when it did not start or end normally).
struct ProcessRun {
  double seconds = 0;
  double cpu_seconds = 0;  // the child's user and system time
  double peak_mib = 0;
  int status = -1;
};

// A child started from this program is counted with this program's peak:
// it shares or copies this program's memory until it starts its own, and
// the kernel keeps the larger figure for it. GNU time starts the program
// from a small process of its own and says the program's own peak, so the
// peak is taken through it where it is installed.
inline const char* peak_reporter() {
  static const char* const path = ::access("/usr/bin/time", X_OK) == 0 ? "/usr/bin/time" : nullptr;
  return path;
}

inline ProcessRun run_measured(const std::vector<std::string>& args, const std::vector<std::string>& env,
                               const std::string& out = "/dev/null") {
  ProcessRun run;
  const std::string peak_file = (scratch_folder() / "peak.txt").string();
  std::vector<std::string> command = args;
  if (peak_reporter()) command.insert(command.begin(), {peak_reporter(), "-f", "%M", "-o", peak_file});
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = spawn_into(command, env, out, "/dev/null");
  if (pid < 0) return run;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);  // user and system time with the program's own
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024;
  if (peak_reporter()) {
    // Its last line is the figure in KB (a line before it may say the
    // program's exit status).
    std::ifstream report(peak_file);
    std::string line, last;
    while (std::getline(report, line))
      if (!line.empty()) last = line;
    run.peak_mib = last.empty() ? 0 : std::strtod(last.c_str(), nullptr) / 1024;
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs one measured process an iteration of a manual-time benchmark, each
// after prepare() (untimed), and reports its peak memory (peak_MiB); the
// benchmark fails when a run does.
template <class Prepare>
void time_process(benchmark::State& state, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, Prepare prepare) {
  double peak = 0;
  for (auto _ : state) {
    prepare();
    const ProcessRun run = run_measured(args, env);
    if (run.status != 0) {
      state.SkipWithError(("failed: " + args[0]).c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peak_mib);
  }
  state.counters["peak_MiB"] = peak;
}

// The first processor this process may run on.
inline std::string first_cpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) return std::to_string(cpu);
  return "0";
}

// A command kept on one processor (the first this process may run on) by
// taskset, so that ours and the peer each get one core.
inline std::vector<std::string> on_one_core(std::vector<std::string> args) {
  args.insert(args.begin(), {"taskset", "-c", first_cpu()});
  return args;
}

// The editor built beside this benchmark.
inline fs::path scrivane_program() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "bin" / "scrivane";
}

// The environment the editor runs in as a whole process: its own settings
// folder, no display.
inline std::vector<std::string> scrivane_environment() {
  return {"SCRIVANE_HOME=" + (scratch_folder() / "home").string(), "QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8",
          "PATH=/usr/bin:/bin"};
}

// Writes bytes to a file (made or replaced).
inline void write_file(const fs::path& path, const std::string& bytes) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// The real text of zh_tw_text.h, Big5 lines CR LF ended, until `bytes`
// are written or `max_lines` lines.
inline void write_big5_text(const fs::path& path, std::size_t bytes, std::size_t max_lines = static_cast<std::size_t>(-1)) {
  write_zh_tw_big5(path, bytes, max_lines);
}

// The Big5 text of the large-text benchmarks, written once a run: 100 MB,
// or as many megabytes as SCRIVANE_BENCH_MB says.
inline const fs::path& large_big5_text() {
  static const fs::path path = [] {
    const char* mb = std::getenv("SCRIVANE_BENCH_MB");
    const std::size_t bytes = static_cast<std::size_t>(mb ? std::atol(mb) : 100) * 1000 * 1000;
    const fs::path p = scratch_folder() / "big5.txt";
    write_big5_text(p, bytes);
    return p;
  }();
  return path;
}

// A number with the given decimals, for a table cell.
inline std::string fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A line printed after the table (peak memory and the like).
inline std::vector<std::string>& notes() {
  static std::vector<std::string> lines;
  return lines;
}
inline void note(std::string line) { notes().push_back(std::move(line)); }

// Ours against a peer: both benchmarks by name (as the table shows them,
// without arguments it may carry after a "/"), compared by a rate counter
// ("bytes_per_second", "items_per_second", or one of their own), or by
// their time per iteration when the counter is empty.
// With a job named, the pair also prints a row of the README's benchmark
// table (scripts/bench_table.py collects them): job, corpus, mode, our
// rate, the peer's name and rate, the ratio. A pair whose peer is empty
// prints our rate alone.
// With memory named (a counter such as "peak_MiB"), each side's figure is
// followed by its peak memory.
struct Pair {
  std::string label;
  std::string ours, peer;
  std::string counter = "bytes_per_second";
  std::string job = {}, corpus = {}, mode = {}, peer_name = {};
  std::string memory = {};
};

// A row of the README's table given whole ("| a | b | ... |"), printed with
// the pairs' rows.
inline std::vector<std::string>& table_rows() {
  static std::vector<std::string> rows;
  return rows;
}
inline void table_row(std::string row) { table_rows().push_back(std::move(row)); }

// A rate as the table shows it: bytes as MB/s or GB/s, else per second.
inline std::string rate_text(double rate, const std::string& counter) {
  char text[64];
  if (counter == "bytes_per_second") {
    if (rate >= 1e9) std::snprintf(text, sizeof text, "%.2f GB/s", rate / 1e9);
    else std::snprintf(text, sizeof text, "%.3g MB/s", rate / 1e6);
  } else if (counter.empty()) {
    if (rate < 1) std::snprintf(text, sizeof text, "%.2f s", 1 / rate);
    else std::snprintf(text, sizeof text, "%.3g ms", 1e3 / rate);
  } else {
    std::string unit = counter.substr(0, counter.find("_per_second"));
    if (rate >= 1000) std::snprintf(text, sizeof text, "%.1fk %s/s", rate / 1000, unit.c_str());
    else std::snprintf(text, sizeof text, "%.3g %s/s", rate, unit.c_str());
  }
  return text;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Pair> pairs)
      : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular), pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      // With repetitions, the median stands for the run.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      Seen& seen = seen_[base_name(run.run_name.str())];
      if (run.run_type == Run::RT_Iteration && seen.median) continue;
      seen.median = run.run_type == Run::RT_Aggregate;
      seen.seconds = run.GetAdjustedRealTime() * time_unit_seconds(run.time_unit);
      seen.counters.clear();
      for (const auto& [name, counter] : run.counters) seen.counters[name] = counter.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    bool header = false;
    std::vector<std::string> rows;
    for (const Pair& p : pairs_) {
      auto a = seen_.find(p.ours), b = seen_.find(p.peer);
      if (a == seen_.end()) continue;
      const double ours = rate(a->second, p.counter);
      const double peer = b == seen_.end() ? 0 : rate(b->second, p.counter);
      if (ours <= 0) continue;
      if (!p.job.empty()) {
        const auto with_memory = [&](std::string text, const Seen& seen) {
          const auto m = seen.counters.find(p.memory);
          if (!p.memory.empty() && m != seen.counters.end()) text += ", peak " + fixed(m->second, 0) + " MiB";
          return text;
        };
        const std::string peer_text =
            peer > 0 ? with_memory(p.peer_name + " " + rate_text(peer, p.counter), b->second) : "";
        char ratio[32] = "";
        if (peer > 0) std::snprintf(ratio, sizeof ratio, "%.2f×", ours / peer);
        std::string row = "|";
        for (const std::string& cell : {p.job, p.corpus, p.mode, with_memory(rate_text(ours, p.counter), a->second), peer_text,
                                        std::string(ratio)})
          row += cell.empty() ? " |" : " " + cell + " |";
        rows.push_back(row);
      }
      if (peer <= 0) continue;
      if (!header) std::printf("\nAgainst the peers (rate of ours / rate of the peer, in this run):\n");
      header = true;
      std::printf("  %-52s %8.2fx\n", p.label.c_str(), ours / peer);
    }
    for (const std::string& line : notes()) std::printf("  %s\n", line.c_str());
    rows.insert(rows.end(), table_rows().begin(), table_rows().end());
    if (!rows.empty()) std::printf("\nREADME rows:\n");
    for (const std::string& row : rows) std::printf("%s\n", row.c_str());
    std::fflush(stdout);
  }

 private:
  struct Seen {
    double seconds = 0;
    bool median = false;
    std::map<std::string, double> counters;
  };

  static std::string base_name(const std::string& name) {
    // "BM_X/real_time" or "BM_X/4096/real_time" -> as given by the pair:
    // the pairs name what the table shows up to the time options.
    std::string n = name;
    for (const char* tail : {"/real_time", "/process_time", "/manual_time"})
      if (n.size() > std::string(tail).size() && n.ends_with(tail)) n.resize(n.size() - std::string(tail).size());
    return n;
  }

  static double time_unit_seconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      default: return 1;
    }
  }

  static double rate(const Seen& s, const std::string& counter) {
    if (!counter.empty()) {
      auto c = s.counters.find(counter);
      if (c != s.counters.end()) return c->second;
    }
    return s.seconds > 0 ? 1 / s.seconds : 0;
  }

  std::vector<Pair> pairs_;
  std::map<std::string, Seen> seen_;
};

// The benchmarks' main: the usual run, then the ratios.
inline int run_with_ratios(int argc, char** argv, std::vector<Pair> pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
