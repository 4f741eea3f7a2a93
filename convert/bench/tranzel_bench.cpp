// Tranzel's converters as callers meet them (libtranzel.so loaded with
// dlopen, both calls of the size protocol, the shipped fix lists) on a
// 35 MB text, side by side with their peers in one run:
//  - gbtobig5 / big5togb against glibc's iconv between GBK and CP950 (in
//    process, leaving out what the target lacks, as "iconv -c" does);
//  - uniconvert from simplified UTF-8 to traditional UTF-8 against the
//    opencc command with s2tw on the same file;
//  - the peak memory of each converter: a child process reads the text,
//    asks for the size and converts; its peak over what it held before
//    reading (the library loaded and initialised) is printed next to the
//    input's size.
//
//   build/bench/tranzel_bench
//
// Build without the sanitizer for meaningful numbers.
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sched.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kTarget = 35u << 20;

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
    return l;
  }();
  return lib;
}

std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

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

std::string iconv_convert(const char* from, const char* to, const std::string& in) {
  iconv_t cd = iconv_open((std::string(to) + "//IGNORE").c_str(), from);
  std::string out(in.size() * 2 + 16, '\0');
  out.resize(iconv_text(cd, in, out));
  iconv_close(cd);
  return out;
}

struct Texts {
  std::string big5, gb, simplified_utf8;
  fs::path gb_file, big5_file, simplified_file;
};

// The same page of prose, repeated to 35 MB, in each form; the files are
// for the child processes and the opencc command.
const Texts& texts() {
  static const Texts t = [] {
    Texts t;
    ::setenv("SCRIVANE_HOME", (bench::scratch_folder() / "settings").c_str(), 1);
    const std::string page = iconv_convert("UTF-8", "CP950", read(TRANZEL_PROSE));
    while (t.big5.size() < kTarget) t.big5 += page;
    const Library& lib = library();
    const int n = lib.big5togb(t.big5.data(), static_cast<int>(t.big5.size()), nullptr, 0);
    t.gb.resize(static_cast<std::size_t>(n));
    lib.big5togb(t.big5.data(), static_cast<int>(t.big5.size()), t.gb.data(), n);
    t.gb.pop_back();
    t.simplified_utf8 = iconv_convert("CP936", "UTF-8", t.gb);
    const fs::path& dir = bench::scratch_folder();
    t.gb_file = dir / "gb.txt";
    t.big5_file = dir / "big5.txt";
    t.simplified_file = dir / "simplified-utf8.txt";
    std::ofstream(t.gb_file, std::ios::binary) << t.gb;
    std::ofstream(t.big5_file, std::ios::binary) << t.big5;
    std::ofstream(t.simplified_file, std::ios::binary) << t.simplified_utf8;
    return t;
  }();
  return t;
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

// The process's peak resident memory in KiB (VmHWM: of this program, not
// of the one it was started from, as ru_maxrss would be).
long peak_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The child's side of the peak measurement: what the process holds at its
// peak beyond what it held before it read the text, in KiB.
int measure_peak_child(const std::string& which, const fs::path& file) {
  const Library& lib = library();
  std::string out;
  const std::string probe = "probe";
  // Initialised first: the tables and fix lists are not the text's memory.
  if (which == "uniconvert") both_calls(out, uni_call(probe));
  else both_calls(out, gb_call(which == "gbtobig5" ? lib.gbtobig5 : lib.big5togb, probe));
  out = std::string();
  const long before = peak_kib();
  std::string in(static_cast<std::size_t>(fs::file_size(file)), '\0');
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    if (std::fread(in.data(), 1, in.size(), f) != in.size()) return 1;
    std::fclose(f);
  }
  if (which == "uniconvert") both_calls(out, uni_call(in));
  else both_calls(out, gb_call(which == "gbtobig5" ? lib.gbtobig5 : lib.big5togb, in));
  const long after = peak_kib();
  if (before < 0 || after < 0) return 1;
  std::printf("%ld\n", after - before);
  return 0;
}

// Runs the child and notes its peak against the input's size.
void note_peak(benchmark::State& state, const std::string& which, const fs::path& file) {
  static std::map<std::string, double> measured;  // once a run: the benchmark may be run more than once
  if (auto m = measured.find(which); m != measured.end()) {
    state.counters["peak_MiB"] = m->second;
    return;
  }
  const std::string exe = self().string(), flag = "--peak-child", path = file.string();
  const char* argv[] = {exe.c_str(), flag.c_str(), which.c_str(), path.c_str(), nullptr};
  int fds[2];
  if (pipe(fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, exe.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string text;
  char buf[64];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  if (started == 0) waitpid(pid, &status, 0);
  if (started != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
    state.SkipWithError("the peak measurement failed");
    return;
  }
  const double peak_mib = std::stod(text) / 1024.0;
  const double input_mib = static_cast<double>(fs::file_size(file)) / (1 << 20);
  state.counters["peak_MiB"] = measured[which] = peak_mib;
  char line[200];
  std::snprintf(line, sizeof line, "%-52s %8.2fx the input (%.1f MiB for %.1f MiB, tables not counted)",
                (which + " peak memory, caller's buffers included").c_str(), peak_mib / input_mib, peak_mib,
                input_mib);
  bench::note(line);
}

void BM_Gbtobig5(benchmark::State& state) {
  const std::string& in = texts().gb;
  std::string out;
  both_calls(out, gb_call(library().gbtobig5, in));  // the caller's buffer, as after a first run
  for (auto _ : state) both_calls(out, gb_call(library().gbtobig5, in));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
  note_peak(state, "gbtobig5", texts().gb_file);
}

// The same on one processor: a long text is otherwise converted in parts
// on as many threads as there are processors (up to 8), and the peer runs
// on one.
void BM_Gbtobig5_OneProcessor(benchmark::State& state) {
  cpu_set_t all, one;
  if (sched_getaffinity(0, sizeof all, &all) != 0) {
    state.SkipWithError("the processors of this thread are not known");
    return;
  }
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  sched_setaffinity(0, sizeof one, &one);
  const std::string& in = texts().gb;
  std::string out;
  both_calls(out, gb_call(library().gbtobig5, in));
  for (auto _ : state) both_calls(out, gb_call(library().gbtobig5, in));
  sched_setaffinity(0, sizeof all, &all);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_Big5togb(benchmark::State& state) {
  const std::string& in = texts().big5;
  std::string out;
  both_calls(out, gb_call(library().big5togb, in));
  for (auto _ : state) both_calls(out, gb_call(library().big5togb, in));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
  note_peak(state, "big5togb", texts().big5_file);
}

void BM_UniconvertToTraditional(benchmark::State& state) {
  const std::string& in = texts().simplified_utf8;
  std::string out;
  both_calls(out, uni_call(in));
  for (auto _ : state) both_calls(out, uni_call(in));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
  note_peak(state, "uniconvert", texts().simplified_file);
}

void run_iconv(benchmark::State& state, const char* from, const char* to, const std::string& in) {
  iconv_t cd = iconv_open((std::string(to) + "//IGNORE").c_str(), from);
  std::string out(in.size() * 2, '\0');
  for (auto _ : state) benchmark::DoNotOptimize(iconv_text(cd, in, out));
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_Iconv_GbkToCp950(benchmark::State& s) { run_iconv(s, "CP936", "CP950", texts().gb); }
void BM_Iconv_Cp950ToGbk(benchmark::State& s) { run_iconv(s, "CP950", "CP936", texts().big5); }

void BM_OpenCC_s2tw(benchmark::State& state) {
  const char* opencc = "/usr/bin/opencc";
  if (access(opencc, X_OK) != 0) {
    state.SkipWithError("the opencc command is not installed (Debian opencc)");
    return;
  }
  const std::string in = texts().simplified_file.string();
  const std::string out = (bench::scratch_folder() / "opencc-out.txt").string();
  for (auto _ : state) {
    const char* argv[] = {opencc, "-i", in.c_str(), "-o", out.c_str(), "-c", "s2tw.json", nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, opencc, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("opencc did not start");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texts().simplified_utf8.size()));
}

#define TIMED(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()
TIMED(BM_Gbtobig5);
TIMED(BM_Gbtobig5_OneProcessor);
TIMED(BM_Iconv_GbkToCp950);
TIMED(BM_Big5togb);
TIMED(BM_Iconv_Cp950ToGbk);
TIMED(BM_UniconvertToTraditional);
TIMED(BM_OpenCC_s2tw)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--peak-child") return measure_peak_child(argv[2], argv[3]);
  return bench::run_with_ratios(argc, argv,
                                {{"gbtobig5 (both calls) / iconv GBK -> CP950", "BM_Gbtobig5", "BM_Iconv_GbkToCp950"},
                                 {"gbtobig5 on one processor / iconv GBK -> CP950", "BM_Gbtobig5_OneProcessor",
                                  "BM_Iconv_GbkToCp950"},
                                 {"big5togb (both calls) / iconv CP950 -> GBK", "BM_Big5togb", "BM_Iconv_Cp950ToGbk"},
                                 {"uniconvert UTF-8 -> traditional / opencc s2tw", "BM_UniconvertToTraditional",
                                  "BM_OpenCC_s2tw/iterations:1"}});
}
