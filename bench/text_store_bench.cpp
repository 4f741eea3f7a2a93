// The editor's text store against plain reads and writes of the same bytes:
// load and save of the 64 MB Big5 zh_TW manual corpus (bench/corpus.h), stepping
// through every line, and replacing every tenth line; and the editor as a
// whole process loading the file and quitting, against wc -l and vim -es
// reading it; and the editor's [gbtobig5] of the 35 MB GBK corpus against
// the iconv command. The store keeps at most its 8 MB page pool in
// memory; the rest lives in the swap file. "rss_MB" shows the resident size
// with the whole document loaded, and the save benchmark the peak of a
// window-less load and save of a 132 MiB file beyond that of an empty one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/corpus.h"
#include "editor/document/document_file.h"
#include "editor/document/line_store.h"
#include "platform/folders.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFileBytes = 64u << 20;

// One Big5 line: ASCII words and two-byte characters.
void make_line(std::mt19937& rng, std::size_t length, std::string& out) {
  out.clear();
  while (out.size() < length) {
    if (rng() % 2 == 0 && out.size() + 2 <= length) {
      out += static_cast<char>(0xA4 + rng() % 0x55);
      const unsigned t = rng() % 157;
      out += static_cast<char>(t < 63 ? 0x40 + t : 0xA1 + (t - 63));
    } else {
      out += static_cast<char>(rng() % 8 == 0 ? ' ' : 'a' + rng() % 26);
    }
  }
}

const fs::path& sample_file() {
  static const fs::path path = bench::corpus_file("big5", kFileBytes);
  return path;
}

long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// A text store holding the sample file, shared by the benchmarks that
// work on a loaded document.
struct LoadedStore {
  Document doc;
  LoadedStore() {
    init_text_store();
    read_document_file(doc, sample_file());
  }
  ~LoadedStore() {
    free_document_lines(doc);
    shutdown_text_store();
    free_frame_table();
  }
};

void BM_PlainRead(benchmark::State& state) {
  const fs::path& path = sample_file();
  std::vector<char> buffer(PAGE_SIZE);
  std::size_t lines = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
      for (std::size_t i = 0; i < got; ++i) lines += buffer[i] == '\n';
    std::fclose(f);
  }
  benchmark::DoNotOptimize(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}

void BM_StoreLoad(benchmark::State& state) {
  const fs::path& path = sample_file();
  long rss = 0;
  int lines = 0;
  for (auto _ : state) {
    init_text_store();
    Document doc;
    read_document_file(doc, path);
    state.PauseTiming();
    lines = doc.line_count;
    rss = resident_kb();
    free_document_lines(doc);
    shutdown_text_store();
    free_frame_table();
    state.ResumeTiming();
  }
  state.counters["lines"] = lines;
  state.counters["rss_MB"] = static_cast<double>(rss) / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}

void BM_PlainWrite(benchmark::State& state) {
  std::string bytes;
  {
    std::ifstream in(sample_file(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const fs::path out = platform::temp_folder() / "text-store-bench-plain.out";
  for (auto _ : state) {
    std::FILE* f = std::fopen(out.c_str(), "wb");
    for (std::size_t at = 0; at < bytes.size(); at += PAGE_SIZE)
      std::fwrite(bytes.data() + at, 1, std::min<std::size_t>(PAGE_SIZE, bytes.size() - at), f);
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  fs::remove(out);
}

void BM_StoreSave(benchmark::State& state) {
  LoadedStore store;
  const fs::path out = platform::temp_folder() / "text-store-bench-save.out";
  for (auto _ : state) save_document_file(store.doc, out);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(out)));
  fs::remove(out);
}

void BM_StepEveryLine(benchmark::State& state) {
  LoadedStore store;
  for (auto _ : state) {
    seek_line(store.doc, 0);
    while (next_line(store.doc) == 0) {
    }
  }
  state.SetItemsProcessed(state.iterations() * store.doc.line_count);
}

void BM_ReplaceEveryTenthLine(benchmark::State& state) {
  LoadedStore store;
  std::mt19937 rng(10);
  std::string text;
  for (auto _ : state) {
    seek_line(store.doc, 0);
    do {
      make_line(rng, rng() % 200, text);
      replace_line(store.doc, text.data(), static_cast<int>(text.size()));
    } while (step_line(store.doc, 10) == 0);
  }
  state.SetItemsProcessed(state.iterations() * (store.doc.line_count / 10));
}

// The peak resident size in KiB of a command; -1 when it did not run or
// end normally. GNU time measures it: a child spawned from this process
// would inherit this process's own high-water mark through the exec.
long peak_kib(std::vector<std::string> args, const std::vector<std::string>& env) {
  const fs::path out = bench::scratch_folder() / "peak.txt";
  args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", out.string()});
  fs::remove(out);
  if (bench::run_quietly(args, env) < 0) return -1;
  long kib = -1;
  std::ifstream(out) >> kib;
  return kib;
}

// A whole process over input (the sample file when none is named); most
// peers end with a status of their own, so only a process that did not
// run or end counts as failed.
void run_process(benchmark::State& state, const std::vector<std::string>& args, const fs::path& input = {}) {
  const std::vector<std::string> env = bench::scrivane_environment();
  if (bench::run_quietly(args, env) < 0) {
    state.SkipWithError(("did not run: " + args[0]).c_str());
    return;
  }
  for (auto _ : state) bench::run_quietly(args, env);
  const fs::path& measured = input.empty() ? sample_file() : input;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(measured)));
}

// The GBK corpus of the conversion benchmarks.
const fs::path& gbk_file() {
  static const fs::path path = bench::corpus_file("gbk");
  return path;
}

// The editor's [gbtobig5] of the GBK corpus into a Big5 file, as a job's
// profile runs it: start, read, convert through the library (the size,
// then the text), write, quit.
void BM_ScrivaneGbtobig5Process(benchmark::State& state) {
  const fs::path profile = bench::scratch_folder() / "gbtobig5.pro";
  const fs::path out = bench::scratch_folder() / "gbtobig5-out.txt";
  std::ofstream(profile) << "def autoexec=[gbtobig5 " << gbk_file().string() << " " << out.string()
                         << "][all quit]\n";
  const std::vector<std::string> args = {bench::scrivane_program().string(), "/B", "/P=" + profile.string()};
  if (bench::run_quietly(args, bench::scrivane_environment()) != 0 || !fs::exists(out)) {
    state.SkipWithError("the editor's [gbtobig5] failed");
    return;
  }
  run_process(state, args, gbk_file());
}
void BM_IconvGbkToCp950Process(benchmark::State& state) {
  const std::string out = (bench::scratch_folder() / "iconv-out.txt").string();
  run_process(state, {"iconv", "-c", "-f", "CP936", "-t", "CP950", gbk_file().string(), "-o", out}, gbk_file());
}

void BM_ScrivaneLoadProcess(benchmark::State& state) {
  run_process(state, {bench::scrivane_program().string(), "/B", "/D=[all quit]", sample_file().string()});
}
void BM_WcLinesProcess(benchmark::State& state) { run_process(state, {"wc", "-l", sample_file().string()}); }
void BM_VimLoadProcess(benchmark::State& state) {
  run_process(state, {"vim", "-es", "-u", "NONE", "-i", "NONE", "+q!", sample_file().string()});
}

// `scrivane /B "/D=[file]"` (load, save, quit) on a 132 MiB Big5 file and on
// an empty one: the save streams the pages to the file and the backup is a
// kernel copy, so the large file should cost little beyond the page pool.
void BM_ScrivaneSavePeak(benchmark::State& state) {
  const fs::path program = bench::scrivane_program();
  const std::vector<std::string> env = bench::scrivane_environment();
  const fs::path folder = bench::scratch_folder() / "save-peak";
  fs::create_directories(folder);
  const fs::path large = folder / "large.txt", empty = folder / "empty.txt";
  fs::copy_file(bench::corpus_file("big5", 132u << 20), large, fs::copy_options::overwrite_existing);
  std::ofstream{empty};
  long over = 0;
  for (auto _ : state) {
    const long base = peak_kib({program.string(), "/B", "/D=[file]", empty.string()}, env);
    const long big = peak_kib({program.string(), "/B", "/D=[file]", large.string()}, env);
    if (base < 0 || big < 0) {
      state.SkipWithError("the editor did not load and save the file");
      break;
    }
    over = std::max(over, big - base);
  }
  fs::remove_all(folder);
  state.counters["peak_over_empty_MiB"] = static_cast<double>(over) / 1024.0;
  char line[160];
  std::snprintf(line, sizeof line, "scrivane /B \"/D=[file]\" on 132 MiB of Big5: peak %.2f MiB over an empty file",
                static_cast<double>(over) / 1024.0);
  bench::note(line);
  std::snprintf(line, sizeof line,
                "| Editor load and save of a Big5 file | %s | whole process: start, load, save, quit | peak %.2f MiB "
                "over an empty file | | |",
                bench::corpus_name("Big5", bench::corpus(132u << 20).big5.size()).c_str(), static_cast<double>(over) / 1024.0);
  bench::table_row(line);
}

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StepEveryLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplaceEveryTenthLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScrivaneLoadProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WcLinesProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VimLoadProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ScrivaneSavePeak)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ScrivaneGbtobig5Process)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_IconvGbkToCp950Process)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
  const std::string corpus = bench::corpus_name("Big5", kFileBytes);
  const std::string job = "Editor load of a Big5 file";
  return bench::run_with_ratios(
      argc, argv,
      {{"store load / plain read", "BM_StoreLoad/iterations:3", "BM_PlainRead/iterations:3", "bytes_per_second", job,
        corpus, "in process, text store", "plain `fread`, lines counted"},
       {"scrivane /B load and quit / vim -es", "BM_ScrivaneLoadProcess/iterations:3",
        "BM_VimLoadProcess/iterations:3", "bytes_per_second", job, corpus, "whole process: start, load, quit",
        "`vim -es`"},
       {"scrivane /B load and quit / wc -l", "BM_ScrivaneLoadProcess/iterations:3", "BM_WcLinesProcess/iterations:3",
        "bytes_per_second", job, corpus, "whole process: start, load, quit", "`wc -l`"},
       {"scrivane [gbtobig5] / iconv command", "BM_ScrivaneGbtobig5Process/iterations:5",
        "BM_IconvGbkToCp950Process/iterations:5", "bytes_per_second", "Editor `[gbtobig5]` of a GBK file",
        bench::corpus_name("GBK", fs::file_size(gbk_file())), "whole process: start, read, convert, write, quit",
        "`iconv` GBK→CP950"}});
}
