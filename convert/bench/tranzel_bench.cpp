// GB -> Big5 and Big5 -> GB on a 50 MB text, side by side:
//  - TranzelTable: the table pass alone, against Iconv: glibc's iconv
//    (CP936 <-> CP950, in process), the table conversion;
//  - Tranzel: the exports with the fix lists, both calls of the size
//    protocol (the second reuses the first's result); TranzelOnce: the
//    conversion alone. Against OpenCC: the opencc
//    command with s2twp / tw2sp on the same text in UTF-8 (it reads only
//    UTF-8), the phrase conversion.
//
//   build/bench/tranzel_bench --benchmark_counters_tabular=true
//
// Build without the sanitizer for meaningful numbers.
#include "convert/src/converter.h"
#include "convert/src/unicode_text.h"
#include "convert/tranzel.h"
#include "platform/folders.h"

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kTarget = 50u << 20;

struct Texts {
  std::string big5, gb, big5_utf8, gb_utf8;
  fs::path folder;
};

std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The converters are the library's own exports, linked in.
// The same page of prose, repeated to 50 MB, in each form.
const Texts& texts() {
  static Texts t = [] {
    Texts t;
    t.folder = fs::temp_directory_path() / ("tranzel-bench-" + std::to_string(::getpid()));
    fs::create_directories(t.folder / "settings");
    ::setenv("SCRIVANE_HOME", (t.folder / "settings").c_str(), 1);
    platform::set_program_folder(TRANZEL_DATA_DIR);
    std::string page_utf8 = read(TRANZEL_PROSE);
    std::string page;
    tranzel::encode_codepage(tranzel::decode_utf8(page_utf8), tranzel::CodePage::Big5, page);
    while (t.big5.size() < kTarget) t.big5 += page;
    int n = big5togb(t.big5.data(), static_cast<int>(t.big5.size()), nullptr, 0);
    t.gb.resize(static_cast<std::size_t>(n));
    big5togb(t.big5.data(), static_cast<int>(t.big5.size()), t.gb.data(), n);
    t.gb.pop_back();
    tranzel::encode_utf8(tranzel::decode_codepage(t.gb, tranzel::CodePage::Gbk), t.gb_utf8);
    tranzel::encode_utf8(tranzel::decode_codepage(t.big5, tranzel::CodePage::Big5), t.big5_utf8);
    std::ofstream(t.folder / "gb.txt", std::ios::binary) << t.gb_utf8;
    std::ofstream(t.folder / "big5.txt", std::ios::binary) << t.big5_utf8;
    return t;
  }();
  return t;
}

void run_tranzel(benchmark::State& state, int (*fn)(const char*, int, char*, int), const std::string& in) {
  std::string out;
  for (auto _ : state) {
    tranzel::state().last.key = -1;  // a new text each time: no earlier result to reuse
    int n = fn(in.data(), static_cast<int>(in.size()), nullptr, 0);
    out.resize(static_cast<std::size_t>(n));
    benchmark::DoNotOptimize(fn(in.data(), static_cast<int>(in.size()), out.data(), n));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// One conversion, as the library's core does it (no size query).
void run_core(benchmark::State& state, tranzel::Direction d, const std::string& in) {
  std::string buf;
  for (auto _ : state) {
    buf.assign(in);
    tranzel::ConvertStream(buf, d);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// The table pass alone, without the fix lists.
void run_table(benchmark::State& state, tranzel::Direction d, const std::string& in) {
  tranzel::InitConverter();
  std::string out(in.size(), '\0');
  for (auto _ : state)
    benchmark::DoNotOptimize(tranzel::state().tables.table_pass(in, d, out.data()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// The table conversion of iconv, as "iconv -c" does it: what the target
// lacks is left out.
void run_iconv(benchmark::State& state, const char* from, const char* to, const std::string& in) {
  std::string target = std::string(to) + "//IGNORE";
  iconv_t cd = iconv_open(target.c_str(), from);
  std::string out(in.size() * 2, '\0');
  for (auto _ : state) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in.data());
    std::size_t il = in.size();
    char* op = out.data();
    std::size_t ol = out.size();
    // With //IGNORE glibc reports the skipped input at the end of each of
    // its steps; go on until the input is used up.
    while (il > 0) {
      char* before = ip;
      if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) || errno != EILSEQ) break;
      if (ip == before) {  // stuck on one character: step over it
        std::size_t skip = static_cast<unsigned char>(*ip) >= 0x81 && il > 1 ? 2 : 1;
        ip += skip;
        il -= skip;
      }
    }
    benchmark::DoNotOptimize(op);
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void run_opencc(benchmark::State& state, const char* config, const fs::path& in, const std::string& text) {
  const char* opencc = "/usr/bin/opencc";
  if (access(opencc, X_OK) != 0) {
    state.SkipWithError("the opencc command is not installed");
    return;
  }
  const std::string out = (in.parent_path() / "opencc-out.txt").string();
  for (auto _ : state) {
    std::string i = in.string();
    const char* argv[] = {opencc, "-i", i.c_str(), "-o", out.c_str(), "-c", config, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, opencc, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("opencc did not start");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Tranzel_GbToBig5(benchmark::State& s) { run_tranzel(s, gbtobig5, texts().gb); }
void BM_TranzelTable_GbToBig5(benchmark::State& s) { run_table(s, tranzel::GbToBig5, texts().gb); }
void BM_TranzelTable_Big5ToGb(benchmark::State& s) { run_table(s, tranzel::Big5ToGb, texts().big5); }
void BM_TranzelOnce_GbToBig5(benchmark::State& s) { run_core(s, tranzel::GbToBig5, texts().gb); }
void BM_TranzelOnce_Big5ToGb(benchmark::State& s) { run_core(s, tranzel::Big5ToGb, texts().big5); }
void BM_Iconv_GbToBig5(benchmark::State& s) { run_iconv(s, "CP936", "CP950", texts().gb); }
void BM_OpenCC_s2twp(benchmark::State& s) { run_opencc(s, "s2twp.json", texts().folder / "gb.txt", texts().gb_utf8); }
void BM_Tranzel_Big5ToGb(benchmark::State& s) { run_tranzel(s, big5togb, texts().big5); }
void BM_Iconv_Big5ToGb(benchmark::State& s) { run_iconv(s, "CP950", "CP936", texts().big5); }
void BM_OpenCC_tw2sp(benchmark::State& s) { run_opencc(s, "tw2sp.json", texts().folder / "big5.txt", texts().big5_utf8); }

#define TIMED(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()
TIMED(BM_TranzelTable_GbToBig5);
TIMED(BM_Tranzel_GbToBig5);
TIMED(BM_TranzelOnce_GbToBig5);
TIMED(BM_Iconv_GbToBig5);
TIMED(BM_OpenCC_s2twp)->Iterations(1);
TIMED(BM_TranzelTable_Big5ToGb);
TIMED(BM_Tranzel_Big5ToGb);
TIMED(BM_TranzelOnce_Big5ToGb);
TIMED(BM_Iconv_Big5ToGb);
TIMED(BM_OpenCC_tw2sp)->Iterations(1);

}  // namespace
