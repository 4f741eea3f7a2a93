// Tranzel's converters on the zh_TW manual corpus (bench/corpus.h), side by side
// with their peers in one run, each in process and as a whole process:
//  - gbtobig5 / big5togb (libtranzel.so loaded with dlopen, both calls of
//    the size protocol, the shipped fix lists) against glibc's iconv
//    between GBK and CP950 (in process, leaving out what the target lacks,
//    and the iconv command with -c), also on one processor;
//  - uniconvert from simplified UTF-8 to traditional UTF-8 against the
//    opencc command with s2tw on the same file;
//  - uniconvert from Big5 to UTF-8 (the forms kept) against iconv from
//    CP950 to UTF-8, in process on all processors and on one, and as a
//    whole process handed the whole text, with its peak memory;
//  - whole processes: tranzel_convert (a small driver of the library)
//    against the iconv and opencc commands, and what each run cost in
//    processor time (user and system) and page faults;
//  - whole processes that hand the library the whole text (the size, then
//    the text), and the driver's windows, on the corpus as it is, with LF
//    line ends after Chinese text and as one line, against iconv;
//  - the library's start-up, with the index in the settings folder and in
//    a new settings folder each run, and each converter's peak memory,
//    from the driver's report.
//
//   build-rel/bench/tranzel_bench
//
// Build without the sanitizer for meaningful numbers.
#include "bench/bench_support.h"
#include "bench/corpus.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

using Convert = int (*)(const char*, int, char*, int);
using UniConvert = int (*)(const char*, int, char*, int, int, int, int, int);

struct Library {
  Convert gbtobig5 = nullptr, big5togb = nullptr;
  UniConvert uniconvert = nullptr;
};

fs::path self() { return fs::read_symlink("/proc/self/exe"); }

// Loaded from the build's bin folder, where its fix lists lie beside it.
const Library& library() {
  static const Library lib = [] {
    ::setenv("SCRIVANE_HOME", (bench::scratch_folder() / "settings").c_str(), 1);
    Library l;
    const fs::path so = self().parent_path().parent_path() / "bin" / "libtranzel.so";
    void* h = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "%s\n", dlerror());
      std::exit(1);
    }
    l.gbtobig5 = reinterpret_cast<Convert>(dlsym(h, "gbtobig5"));
    l.big5togb = reinterpret_cast<Convert>(dlsym(h, "big5togb"));
    l.uniconvert = reinterpret_cast<UniConvert>(dlsym(h, "uniconvert"));
    // The settings folder holds an index of its own, as a user's does
    // once the fix lists were edited; the start-up in a fresh settings
    // folder is measured apart.
    for (const char* genkey : {"b5genkey", "gbgenkey"}) reinterpret_cast<void (*)()>(dlsym(h, genkey))();
    return l;
  }();
  return lib;
}

const bench::Corpus& text() { return bench::corpus(); }

// iconv over the whole text, leaving out what the target lacks; the same
// work as "iconv -c -f from -t to".
std::size_t iconv_text(iconv_t cd, const std::string& in, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* ip = const_cast<char*>(in.data());
  std::size_t il = in.size();
  char* op = out.data();
  std::size_t ol = out.size();
  // With //IGNORE glibc reports the skipped input at the end of each of its
  // steps; go on until the input is used up.
  while (il > 0) {
    char* before = ip;
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) || errno != EILSEQ) break;
    if (ip == before) {  // stuck on one character: step over it
      std::size_t skip = static_cast<unsigned char>(*ip) >= 0x81 && il > 1 ? 2 : 1;
      ip += skip;
      il -= skip;
    }
  }
  return out.size() - ol;
}

// One conversion: the size query, then the conversion into a buffer of
// that size.
template <class Call>
void both_calls(std::string& out, Call call) {
  const int n = call(nullptr, 0);
  out.resize(static_cast<std::size_t>(n));
  benchmark::DoNotOptimize(call(out.data(), n));
}

auto gb_call(Convert fn, const std::string& in) {
  return [fn, &in](char* out, int size) { return fn(in.data(), static_cast<int>(in.size()), out, size); };
}

auto uni_call(const std::string& in) {
  return [&in](char* out, int size) {
    return library().uniconvert(in.data(), static_cast<int>(in.size()), out, size, 2, 2, 0, 0);
  };
}

auto big5_to_utf8_call(const std::string& in) {
  return [&in](char* out, int size) {
    return library().uniconvert(in.data(), static_cast<int>(in.size()), out, size, 4, 2, 2, 0);
  };
}

// Keeps the calling thread on its first processor while it lives.
class OneProcessor {
 public:
  OneProcessor() {
    ok_ = sched_getaffinity(0, sizeof all_, &all_) == 0;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; ok_ && cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &all_)) {
        CPU_SET(cpu, &one);
        break;
      }
    if (ok_) sched_setaffinity(0, sizeof one, &one);
  }
  ~OneProcessor() {
    if (ok_) sched_setaffinity(0, sizeof all_, &all_);
  }

 private:
  cpu_set_t all_;
  bool ok_ = false;
};

void run_gb(benchmark::State& state, Convert fn, const std::string& in, bool one_processor) {
  std::optional<OneProcessor> pinned;
  if (one_processor) pinned.emplace();
  std::string out;
  both_calls(out, gb_call(fn, in));  // the caller's buffer, as after a first run
  for (auto _ : state) both_calls(out, gb_call(fn, in));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_Gbtobig5(benchmark::State& s) { run_gb(s, library().gbtobig5, text().gbk, false); }
void BM_Gbtobig5_OneThread(benchmark::State& s) { run_gb(s, library().gbtobig5, text().gbk, true); }
void BM_Big5togb(benchmark::State& s) { run_gb(s, library().big5togb, text().big5, false); }
void BM_Big5togb_OneThread(benchmark::State& s) { run_gb(s, library().big5togb, text().big5, true); }

void BM_Uniconvert(benchmark::State& state) {
  const std::string& in = text().simplified_utf8;
  std::string out;
  both_calls(out, uni_call(in));
  for (auto _ : state) both_calls(out, uni_call(in));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void run_big5_to_utf8(benchmark::State& state, bool one_processor) {
  std::optional<OneProcessor> pinned;
  if (one_processor) pinned.emplace();
  const std::string& in = text().big5;
  std::string out;
  both_calls(out, big5_to_utf8_call(in));
  for (auto _ : state) both_calls(out, big5_to_utf8_call(in));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
void BM_Big5ToUtf8(benchmark::State& s) { run_big5_to_utf8(s, false); }
void BM_Big5ToUtf8_OneThread(benchmark::State& s) { run_big5_to_utf8(s, true); }

void run_iconv(benchmark::State& state, const char* from, const char* to, const std::string& in) {
  iconv_t cd = iconv_open((std::string(to) + "//IGNORE").c_str(), from);
  std::string out(in.size() * 2, '\0');
  for (auto _ : state) benchmark::DoNotOptimize(iconv_text(cd, in, out));
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_Iconv_GbkToCp950(benchmark::State& s) { run_iconv(s, "CP936", "CP950", text().gbk); }
void BM_Iconv_Cp950ToGbk(benchmark::State& s) { run_iconv(s, "CP950", "CP936", text().big5); }
void BM_Iconv_Cp950ToUtf8(benchmark::State& s) { run_iconv(s, "CP950", "UTF-8", text().big5); }

// What a command's run cost the machine: processor time in user and
// system mode and page faults (minor and major).
struct Cost {
  double user_s = 0, system_s = 0, faults = 0;
};

// A command's run: its exit status (-1 when it did not start or end), its
// standard output kept when asked for, what it cost, and settings of the
// environment of its own ("NAME=value") before the inherited ones.
int run(const std::vector<std::string>& args, std::string* output = nullptr, Cost* cost = nullptr,
        const std::vector<std::string>& env = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  int fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output && pipe(fds) == 0) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (fds[1] >= 0) {
    close(fds[1]);
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) output->append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
  }
  if (started != 0) return -1;
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (cost) {
    cost->user_s += static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    cost->system_s += static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
    cost->faults += static_cast<double>(usage.ru_minflt + usage.ru_majflt);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string driver() { return (self().parent_path() / "tranzel_convert").string(); }
std::string out_file(const std::string& name) { return (bench::scratch_folder() / name).string(); }

// What whole-process benchmarks cost a run, by the key they were run with.
std::map<std::string, Cost>& costs() {
  static std::map<std::string, Cost> c;
  return c;
}

// A whole process over a file of the corpus, started for every iteration;
// what a run cost is kept under key.
void run_process(benchmark::State& state, const std::vector<std::string>& args, const std::string& input,
                 const std::string& key = {}) {
  library();  // the settings folder for the driver
  if (run(args) != 0) {
    state.SkipWithError(("did not run: " + args[0]).c_str());
    return;
  }
  Cost cost;
  for (auto _ : state) run(args, nullptr, &cost);
  const auto n = static_cast<double>(state.iterations());
  cost = {cost.user_s / n, cost.system_s / n, cost.faults / n};
  if (!key.empty()) costs()[key] = cost;
  state.counters["user_ms"] = cost.user_s * 1e3;
  state.counters["system_ms"] = cost.system_s * 1e3;
  state.counters["faults"] = cost.faults;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(input)));
}

std::string file(const char* form) { return bench::corpus_file(form).string(); }

// The driver converting a form of the corpus, on all processors or one.
void driver_process(benchmark::State& s, const char* function, const char* form, bool one_cpu) {
  std::vector<std::string> args = {driver(), function, file(form), out_file(std::string("t-") + function)};
  if (one_cpu) args.insert(args.begin() + 1, "--one-cpu");
  run_process(s, args, file(form), std::string(function) + (one_cpu ? " one" : " all"));
}
// The iconv command converting a form of the corpus, leaving out what the
// target lacks; on one core, kept on the driver's processor with taskset.
void iconv_process(benchmark::State& s, const char* from, const char* to, const char* form, bool one_cpu) {
  std::vector<std::string> args = {"iconv", "-c", "-f", from, "-t", to, file(form), "-o", out_file(std::string("i-") + to)};
  if (one_cpu) args = bench::on_one_core(std::move(args));
  run_process(s, args, file(form), std::string("iconv ") + from + (one_cpu ? " one" : " all"));
}

void BM_Process_Gbtobig5(benchmark::State& s) { driver_process(s, "gbtobig5", "gbk", false); }
void BM_Process_Gbtobig5_OneCpu(benchmark::State& s) { driver_process(s, "gbtobig5", "gbk", true); }
void BM_Process_Iconv_GbkToCp950(benchmark::State& s) { iconv_process(s, "CP936", "CP950", "gbk", false); }
void BM_Process_Iconv_GbkToCp950_OneCpu(benchmark::State& s) { iconv_process(s, "CP936", "CP950", "gbk", true); }
void BM_Process_Big5togb(benchmark::State& s) { driver_process(s, "big5togb", "big5", false); }
void BM_Process_Big5togb_OneCpu(benchmark::State& s) { driver_process(s, "big5togb", "big5", true); }
void BM_Process_Iconv_Cp950ToGbk(benchmark::State& s) { iconv_process(s, "CP950", "CP936", "big5", false); }
void BM_Process_Iconv_Cp950ToGbk_OneCpu(benchmark::State& s) { iconv_process(s, "CP950", "CP936", "big5", true); }
void BM_Process_Uniconvert(benchmark::State& s) { driver_process(s, "uniconvert", "simplified-utf8", false); }
void BM_Process_Big5ToUtf8_Whole(benchmark::State& s) {
  run_process(s, {driver(), "--whole", "big5toutf8", file("big5"), out_file("t-big5toutf8")}, file("big5"));
}
void BM_Process_Iconv_Cp950ToUtf8(benchmark::State& s) { iconv_process(s, "CP950", "UTF-8", "big5", false); }
void BM_Process_OpenCC_s2tw(benchmark::State& s) {
  run_process(s, {"opencc", "-i", file("simplified-utf8"), "-o", out_file("o-trad"), "-c", "s2tw.json"},
              file("simplified-utf8"));
}

// The driver's report over a file: start-up (us), peak before the input
// and at the end (KiB); settings as run() takes them.
std::map<std::string, double> report(const std::string& function, const std::string& input,
                                     const std::vector<std::string>& env = {}, const std::string& how = {}) {
  library();
  std::string text;
  std::map<std::string, double> values;
  std::vector<std::string> args{driver(), "--report", function, input, out_file("report-out")};
  if (!how.empty()) args.insert(args.begin() + 2, how);
  if (run(args, &text, nullptr, env) != 0) return values;
  std::istringstream in(text);
  std::string key;
  for (double v; in >> key >> v;) values[key] = v;
  return values;
}

// Start-up: loading the library and its first conversion, in a fresh
// process each time; the whole driver on a few bytes against iconv's.
std::string tiny_file() {
  static const std::string tiny = [] {
    const std::string path = out_file("tiny.txt");
    bench::write_file(path, "\xA4\xA4\xA4\xE5\r\n");
    return path;
  }();
  return tiny;
}

// With the index in the settings folder (fresh: a new, empty settings
// folder for every run, where the index built with the program serves).
void run_start_up(benchmark::State& state, const std::string& function, bool fresh) {
  const std::string tiny = tiny_file();
  std::vector<double> ms;
  int folder = 0;
  for (auto _ : state) {
    std::vector<std::string> env;
    if (fresh) {
      const fs::path home = bench::scratch_folder() / ("fresh-" + function + "-" + std::to_string(folder++));
      fs::create_directories(home);
      env.push_back("SCRIVANE_HOME=" + home.string());
    }
    const auto r = report(function, tiny, env);
    if (!r.count("startup_us")) {
      state.SkipWithError("the driver failed");
      return;
    }
    ms.push_back(r.at("startup_us") / 1000.0);
  }
  // The median: a busy machine stalls a few of the runs.
  std::sort(ms.begin(), ms.end());
  state.counters["startup_ms"] = ms[ms.size() / 2];
  const std::string where = fresh ? ", a new settings folder each run" : ", index in the settings folder";
  bench::table_row("| Tranzel start-up: loading the library and a first `" + function + "` of 6 bytes (median of runs in fresh processes" +
                   where + ") | 6 bytes | in process | " + bench::fixed(state.counters["startup_ms"], 1) + " ms | | |");
}
void BM_StartUp_Gbtobig5(benchmark::State& s) { run_start_up(s, "gbtobig5", false); }
void BM_StartUp_Big5togb(benchmark::State& s) { run_start_up(s, "big5togb", false); }
void BM_StartUp_Uniconvert(benchmark::State& s) { run_start_up(s, "uniconvert", false); }
void BM_StartUp_Fresh_Gbtobig5(benchmark::State& s) { run_start_up(s, "gbtobig5", true); }
void BM_StartUp_Fresh_Big5togb(benchmark::State& s) { run_start_up(s, "big5togb", true); }

void BM_Process_DriverTiny(benchmark::State& s) {
  run_process(s, {driver(), "big5togb", tiny_file(), out_file("tiny-out")}, tiny_file());
}
void BM_Process_IconvTiny(benchmark::State& s) {
  run_process(s, {"iconv", "-c", "-f", "CP950", "-t", "CP936", tiny_file(), "-o", out_file("tiny-i")}, tiny_file());
}

// What a whole process of ours and the iconv command cost a run, from the
// process benchmarks above: processor time and page faults, ours against
// iconv's (the ratio: iconv's processor time over ours).
void BM_ProcessCost(benchmark::State& state) {
  for (auto _ : state) {
  }
  auto cost_of = [](const std::string& key) -> const Cost* {
    const auto found = costs().find(key);
    return found == costs().end() ? nullptr : &found->second;
  };
  auto text = [](const Cost& c) {
    return "user " + bench::fixed(c.user_s * 1e3, 0) + " ms, system " + bench::fixed(c.system_s * 1e3, 0) + " ms, " +
           bench::fixed(c.faults, 0) + " page faults";
  };
  struct Row {
    const char* ours;
    const char* peer;
    const char* job;
    const char* form;
    const char* peer_name;
    const char* mode;
  };
  for (const Row& r :
       {Row{"gbtobig5 one", "iconv CP936 one", "gbtobig5", "GBK", "`iconv` GBK→CP950", "whole process, one core"},
        Row{"gbtobig5 all", "iconv CP936 all", "gbtobig5", "GBK", "`iconv` GBK→CP950", "whole process, all cores"},
        Row{"big5togb one", "iconv CP950 one", "big5togb", "Big5", "`iconv` CP950→GBK", "whole process, one core"},
        Row{"big5togb all", "iconv CP950 all", "big5togb", "Big5", "`iconv` CP950→GBK", "whole process, all cores"}}) {
    const Cost* ours = cost_of(r.ours);
    const Cost* peer = cost_of(r.peer);
    if (!ours || !peer) continue;
    const std::string input = file(std::string(r.form) == "GBK" ? "gbk" : "big5");
    bench::table_row("| Tranzel `" + std::string(r.job) + "` processor time and page faults per run | " +
                     bench::corpus_name(r.form, fs::file_size(input)) + " | " + r.mode + " | " + text(*ours) + " | " +
                     r.peer_name + " " + text(*peer) + " | " +
                     bench::fixed((peer->user_s + peer->system_s) / (ours->user_s + ours->system_s), 2) + "× |");
  }
}

// Each converter's peak beyond what the process held with the library
// loaded and its tables made, against its input and output.
void BM_PeakMemory(benchmark::State& state) {
  struct Job {
    const char* function;
    const char* form;
    const char* name;
    const char* how = "";
  };
  for (auto _ : state) {
  }
  for (const Job& job : {Job{"gbtobig5", "gbk", "GBK"}, Job{"big5togb", "big5", "Big5"},
                        Job{"uniconvert", "simplified-utf8", "simplified UTF-8"},
                        Job{"big5toutf8", "big5", "Big5, the whole text in the library's own calls", "--whole"}}) {
    const std::string input = file(job.form);
    const auto r = report(job.function, input, {}, job.how);
    if (!r.count("peak_kib")) {
      state.SkipWithError("the driver failed");
      return;
    }
    const double in_mib = static_cast<double>(fs::file_size(input)) / (1 << 20);
    const double out_mib = static_cast<double>(fs::file_size(out_file("report-out"))) / (1 << 20);
    const double peak = (r.at("peak_kib") - r.at("peak_before_kib")) / 1024;
    const double tables = r.at("peak_before_kib") / 1024;
    state.counters[std::string(job.function) + "_MiB"] = peak;
    bench::table_row("| Tranzel `" + std::string(job.function) + "` peak memory beyond the loaded library | " +
                     bench::corpus_name(job.name, fs::file_size(input)) + " | whole process | " +
                     bench::fixed(peak, 1) + " MiB for " + bench::fixed(in_mib, 1) + " MiB in, " +
                     bench::fixed(out_mib, 1) + " MiB out (" + bench::fixed(tables, 1) +
                     " MiB before the input) | | " + bench::fixed(peak / (in_mib + out_mib), 2) +
                     "× input + output, " + bench::fixed(peak / in_mib, 2) + "× input |");
  }
}

#define TIMED(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()
TIMED(BM_Gbtobig5);
TIMED(BM_Gbtobig5_OneThread);
TIMED(BM_Iconv_GbkToCp950);
TIMED(BM_Big5togb);
TIMED(BM_Big5togb_OneThread);
TIMED(BM_Iconv_Cp950ToGbk);
TIMED(BM_Uniconvert);
TIMED(BM_Big5ToUtf8);
TIMED(BM_Big5ToUtf8_OneThread);
TIMED(BM_Iconv_Cp950ToUtf8);
TIMED(BM_Process_Big5ToUtf8_Whole)->Iterations(5);
TIMED(BM_Process_Iconv_Cp950ToUtf8)->Iterations(5);
TIMED(BM_Process_Gbtobig5)->Iterations(5);
TIMED(BM_Process_Gbtobig5_OneCpu)->Iterations(5);
TIMED(BM_Process_Iconv_GbkToCp950)->Iterations(5);
TIMED(BM_Process_Iconv_GbkToCp950_OneCpu)->Iterations(5);
TIMED(BM_Process_Big5togb)->Iterations(5);
TIMED(BM_Process_Big5togb_OneCpu)->Iterations(5);
TIMED(BM_Process_Iconv_Cp950ToGbk)->Iterations(5);
TIMED(BM_Process_Iconv_Cp950ToGbk_OneCpu)->Iterations(5);
TIMED(BM_Process_Uniconvert)->Iterations(3);
TIMED(BM_Process_OpenCC_s2tw)->Iterations(1);
TIMED(BM_ProcessCost)->Iterations(1);
TIMED(BM_StartUp_Gbtobig5)->Iterations(20);
TIMED(BM_StartUp_Big5togb)->Iterations(20);
TIMED(BM_StartUp_Uniconvert)->Iterations(20);
TIMED(BM_StartUp_Fresh_Gbtobig5)->Iterations(20);
TIMED(BM_StartUp_Fresh_Big5togb)->Iterations(20);
TIMED(BM_Process_DriverTiny)->Iterations(20);
TIMED(BM_Process_IconvTiny)->Iterations(20);
TIMED(BM_PeakMemory)->Iterations(1);

// The library's own calls on a whole text (the driver's --whole: the size,
// then the text, each in one call) and the driver's windows, each against
// the iconv command on the same file, on one core and on all: the corpus
// as it is, with LF line ends after Chinese text (no line feed follows a
// byte under 0x81), and as one line. Registered from main, with a pair
// for each row.
void register_whole_texts(std::vector<bench::Pair>& pairs) {
  struct Way {
    const char* function;
    const char* form;
    const char* iconv_from;
    const char* iconv_to;
    const char* code_page;
    const char* peer;
  };
  struct Input {
    const char* suffix;
    const char* name;
  };
  for (const Way& w : {Way{"gbtobig5", "gbk", "CP936", "CP950", "GBK", "`iconv` GBK→CP950"},
                       Way{"big5togb", "big5", "CP950", "CP936", "Big5", "`iconv` CP950→GBK"}})
    for (const Input& in : {Input{"", ""}, Input{"-lf", ", LF line ends after Chinese text"}, Input{"-line", ", one line"}})
      for (const bool one : {true, false}) {
        const std::string form = std::string(w.form) + in.suffix;
        const std::string tag = std::string(w.function) + in.suffix + (one ? "/one_core" : "/all_cores");
        // Runs one at a time, the median of seven for the row: a run that
        // met a burst of other work moves the mean, not the median.
        auto add = [](const std::string& name, std::function<void(benchmark::State&)> fn) {
          benchmark::RegisterBenchmark(name.c_str(), std::move(fn))
              ->Unit(benchmark::kMillisecond)
              ->UseRealTime()
              ->Iterations(1)
              ->Repetitions(7)
              ->ReportAggregatesOnly(true);
          return name + "/iterations:1/repeats:7";
        };
        auto driver_run = [=](std::vector<std::string> switches) {
          return [=](benchmark::State& s) {
            std::vector<std::string> args{driver()};
            if (one) args.push_back("--one-cpu");
            args.insert(args.end(), switches.begin(), switches.end());
            args.insert(args.end(), {w.function, file(form.c_str()), out_file("w-" + form)});
            run_process(s, args, file(form.c_str()));
          };
        };
        const std::string iconv =
            add("BM_Iconv_" + tag, [=](benchmark::State& s) { iconv_process(s, w.iconv_from, w.iconv_to, form.c_str(), one); });
        const std::string corpus = bench::corpus_name(w.code_page + std::string(in.name), fs::file_size(file(form.c_str())));
        const std::string mode = one ? "whole process, one core" : "whole process, all cores";
        const std::string job = std::string("Tranzel `") + w.function + "`";
        pairs.push_back({job + " whole text" + in.suffix + (one ? " one core" : "") + " / iconv command",
                         add("BM_Whole_" + tag, driver_run({"--whole"})), iconv, "bytes_per_second",
                         job + ", the whole text in the library's own calls (its size, then the text)", corpus, mode,
                         w.peer});
        // What the caller of the whole text pays around the library's two
        // calls, converting nothing: the file read into fresh memory and
        // written out. The library's rows cannot beat it.
        if (!*in.suffix && one)
          pairs.push_back({job + " caller alone one core / iconv command",
                           add("BM_CallerAlone_" + tag, driver_run({"--copy"})), iconv, "bytes_per_second",
                           "A caller of `" + std::string(w.function) +
                               "` that holds the whole text, without the library's calls (the file read into fresh "
                               "memory and written out as it is)",
                           corpus, mode, w.peer});
        if (*in.suffix)
          pairs.push_back({job + " driver" + in.suffix + (one ? " one core" : "") + " / iconv command",
                           add("BM_Driver_" + tag, driver_run({})), iconv, "bytes_per_second", job, corpus, mode,
                           w.peer});
      }
}

// The four rows of one GB/Big5 direction: in process on all processors
// and on one, and as whole processes the same, each against iconv.
std::vector<bench::Pair> direction_pairs(const std::string& bm, const std::string& iconv_bm, const std::string& job,
                                         const std::string& corpus, const std::string& peer) {
  const std::string process = "BM_Process_" + bm.substr(3), five = "/iterations:5";
  const std::string iconv_process = "BM_Process_" + iconv_bm.substr(3) + five;
  return {{job + " / iconv", bm, iconv_bm, "bytes_per_second", job, corpus, "in process, up to 8 threads", peer},
          {job + " on one thread / iconv", bm + "_OneThread", iconv_bm, "bytes_per_second", job, corpus,
           "in process, one thread", peer},
          {job + " process / iconv command", process + five, iconv_process, "bytes_per_second", job, corpus,
           "whole process, all cores", peer},
          {job + " process on one core / iconv command on it", process + "_OneCpu" + five,
           "BM_Process_" + iconv_bm.substr(3) + "_OneCpu" + five, "bytes_per_second", job, corpus,
           "whole process, one core", peer}};
}

}  // namespace

int main(int argc, char** argv) {
  const auto& c = text();
  const std::string utf8 = bench::corpus_name("simplified UTF-8", c.simplified_utf8.size());
  const std::string uni = "Tranzel `uniconvert` to traditional";
  std::vector<bench::Pair> pairs = direction_pairs("BM_Gbtobig5", "BM_Iconv_GbkToCp950", "Tranzel `gbtobig5`",
                                                   bench::corpus_name("GBK", c.gbk.size()), "`iconv` GBK→CP950");
  for (bench::Pair& p : direction_pairs("BM_Big5togb", "BM_Iconv_Cp950ToGbk", "Tranzel `big5togb`",
                                        bench::corpus_name("Big5", c.big5.size()), "`iconv` CP950→GBK"))
    pairs.push_back(std::move(p));
  pairs.push_back({"uniconvert in process", "BM_Uniconvert", "", "bytes_per_second", uni, utf8, "in process", ""});
  pairs.push_back({"uniconvert process / opencc s2tw", "BM_Process_Uniconvert/iterations:3",
                   "BM_Process_OpenCC_s2tw/iterations:1", "bytes_per_second", uni, utf8, "whole process",
                   "`opencc` s2tw"});
  const std::string big5 = bench::corpus_name("Big5", c.big5.size());
  const std::string to_utf8 = "Tranzel `uniconvert` Big5 to UTF-8, forms kept (the size, then the text)";
  pairs.push_back({"uniconvert Big5 to UTF-8 / iconv", "BM_Big5ToUtf8", "BM_Iconv_Cp950ToUtf8", "bytes_per_second",
                   to_utf8, big5, "in process, up to 8 threads", "`iconv` CP950→UTF-8"});
  pairs.push_back({"uniconvert Big5 to UTF-8 on one thread / iconv", "BM_Big5ToUtf8_OneThread",
                   "BM_Iconv_Cp950ToUtf8", "bytes_per_second", to_utf8, big5, "in process, one thread",
                   "`iconv` CP950→UTF-8"});
  pairs.push_back({"uniconvert Big5 to UTF-8 process / iconv command", "BM_Process_Big5ToUtf8_Whole/iterations:5",
                   "BM_Process_Iconv_Cp950ToUtf8/iterations:5", "bytes_per_second", to_utf8, big5,
                   "whole process, all cores", "`iconv` CP950→UTF-8"});
  pairs.push_back({"driver on 6 bytes / iconv command on them", "BM_Process_DriverTiny/iterations:20",
                   "BM_Process_IconvTiny/iterations:20", "", "Tranzel driver, start to end", "6 bytes of Big5",
                   "whole process", "`iconv`"});
  register_whole_texts(pairs);
  return bench::run_with_ratios(argc, argv, std::move(pairs));
}
