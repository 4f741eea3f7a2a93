// The editor's text store against plain reads and writes of the same bytes:
// load and save of a 64 MB Big5 file (lines of mixed length, some longer
// than the 4095-byte line limit), stepping through every line, and
// replacing every tenth line. The store keeps at most its 8 MB page pool in
// memory; the rest lives in the swap file. "rss_MB" shows the resident size
// with the whole document loaded.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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
  static const fs::path path = [] {
    fs::path p = platform::temp_folder() / "text-store-bench.txt";
    std::ofstream out(p, std::ios::binary);
    std::mt19937 rng(64);
    std::string line;
    std::size_t written = 0;
    while (written < kFileBytes) {
      std::size_t length = rng() % 100 == 0 ? 4096 + rng() % 6000 : rng() % 160;
      make_line(rng, length, line);
      line += "\r\n";
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
      written += line.size();
    }
    std::atexit([] { fs::remove(platform::temp_folder() / "text-store-bench.txt"); });
    return p;
  }();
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

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StepEveryLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplaceEveryTenthLine)->Unit(benchmark::kMillisecond)->Iterations(1);
