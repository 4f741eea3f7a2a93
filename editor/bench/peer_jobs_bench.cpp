// Whole jobs on a file that users also do with a standard tool, ours and
// the tool's in the same run, each a whole process on a fresh copy of the
// file, with its wall time and peak resident memory (peak_MiB):
// - [sort] of 250,000, 1,000,000 and 2,500,000 Big5 lines, saved in
//   place, against `LC_ALL=C sort --parallel=1 -o` on the same file (the
//   same bytes come out) and against sort on every processor;
// - a replace over every line ([c/abc/xyz/*A]) of 30 and 100 MB, saved,
//   against `sed -i s/abc/xyz/g` (which, unlike ours, does not keep Big5
//   characters whole);
// - one change and a save of a 100 MB file with the backups on (their
//   default), against vim told to take the bytes as they are.
// The files are written below TMPDIR (bench_table.py puts it in memory).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

namespace fs = std::filesystem;

// The source of a job, written once a run: the benchmark text of so many
// lines or megabytes.
const fs::path& lines_file(long lines) {
  static std::map<long, fs::path> files;
  fs::path& path = files[lines];
  if (path.empty()) {
    path = bench::scratch_folder() / ("lines" + std::to_string(lines) + ".txt");
    bench::write_big5_text(path, static_cast<std::size_t>(-1), static_cast<std::size_t>(lines));
  }
  return path;
}

const fs::path& megabytes_file(long mb) {
  static std::map<long, fs::path> files;
  fs::path& path = files[mb];
  if (path.empty()) {
    path = bench::scratch_folder() / ("mb" + std::to_string(mb) + ".txt");
    bench::write_big5_text(path, static_cast<std::size_t>(mb) * 1000 * 1000);
  }
  return path;
}

// The copy each run works on, made afresh before it (not timed).
fs::path work_file() { return bench::scratch_folder() / "work.txt"; }

auto fresh_copy_of(const fs::path& source) {
  return [source] { fs::copy_file(source, work_file(), fs::copy_options::overwrite_existing); };
}

// The editor as a batch process over the work file, running the profile's
// autoexec; its settings, state (the backups) and temp folders its own.
void time_editor(benchmark::State& state, const fs::path& source, const std::string& autoexec) {
  const fs::path folder = bench::scratch_folder();
  const fs::path profile = folder / "run.pro";
  bench::write_file(profile, "def autoexec=" + autoexec + "[all quit]\n");
  std::vector<std::string> env = bench::scrivane_environment();
  env.push_back("HOME=" + folder.string());
  env.push_back("TMPDIR=" + folder.string());
  bench::time_process(state, {bench::scrivane_program().string(), "/B", "/P=" + profile.string(), work_file().string()},
                      env, [&] {
                        fresh_copy_of(source)();
                        // Backups of earlier runs would be pruned on the way.
                        std::error_code ec;
                        fs::remove_all(folder / "home" / "state", ec);
                      });
}

void time_tool(benchmark::State& state, const fs::path& source, const std::vector<std::string>& args) {
  bench::time_process(state, args, {"LC_ALL=C", "PATH=/usr/bin:/bin", "HOME=" + bench::scratch_folder().string()},
                      fresh_copy_of(source));
}

void BM_ScrivaneSort(benchmark::State& state) {
  time_editor(state, lines_file(state.range(0)), "[sort][save]");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_SortOneThread(benchmark::State& state) {
  time_tool(state, lines_file(state.range(0)),
            {"sort", "--parallel=1", "-o", work_file().string(), work_file().string()});
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_SortAllCores(benchmark::State& state) {
  time_tool(state, lines_file(state.range(0)), {"sort", "-o", work_file().string(), work_file().string()});
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ScrivaneReplaceAll(benchmark::State& state) {
  time_editor(state, megabytes_file(state.range(0)), "[c/abc/xyz/*A][save]");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(megabytes_file(state.range(0)))));
}
void BM_SedReplaceAll(benchmark::State& state) {
  time_tool(state, megabytes_file(state.range(0)), {"sed", "-i", "s/abc/xyz/g", work_file().string()});
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(megabytes_file(state.range(0)))));
}

void BM_ScrivaneChangeAndSave(benchmark::State& state) {
  time_editor(state, megabytes_file(state.range(0)), "[top]'x'[save]");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(megabytes_file(state.range(0)))));
}
void BM_VimChangeAndSave(benchmark::State& state) {
  time_tool(state, megabytes_file(state.range(0)),
            {"vim", "-es", "-u", "NONE", "-i", "NONE", "-N", "-n", "--cmd", "set encoding=latin1 fileencodings=",
             "-c", "normal! ix", "-c", "wq", work_file().string()});
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(megabytes_file(state.range(0)))));
}

#define PROCESS_BENCH(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)
PROCESS_BENCH(BM_ScrivaneSort)->Arg(250000)->Arg(1000000)->Arg(2500000);
PROCESS_BENCH(BM_SortOneThread)->Arg(250000)->Arg(1000000)->Arg(2500000);
PROCESS_BENCH(BM_SortAllCores)->Arg(250000)->Arg(1000000)->Arg(2500000);
PROCESS_BENCH(BM_ScrivaneReplaceAll)->Arg(30)->Arg(100);
PROCESS_BENCH(BM_SedReplaceAll)->Arg(30)->Arg(100);
PROCESS_BENCH(BM_ScrivaneChangeAndSave)->Arg(100);
PROCESS_BENCH(BM_VimChangeAndSave)->Arg(100);

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Pair> pairs;
  const auto name = [](const char* bm, long arg) {
    return std::string(bm) + "/" + std::to_string(arg) + "/iterations:3";
  };
  for (const long lines : {250000L, 1000000L, 2500000L}) {
    const std::string corpus = bench::fixed(lines / 1e6, 2) + " M Big5 lines (`bench_support.h`)";
    for (const auto& [peer, peer_name] : {std::pair{"BM_SortOneThread", "`LC_ALL=C sort --parallel=1`"},
                                          std::pair{"BM_SortAllCores", "`LC_ALL=C sort`, all cores"}})
      pairs.push_back({std::string("[sort] / ") + peer_name + " " + std::to_string(lines), name("BM_ScrivaneSort", lines),
                       name(peer, lines), "items_per_second", "Editor [sort], saved in place", corpus,
                       "whole process: start, load, sort, save, quit", peer_name, "peak_MiB"});
  }
  for (const long mb : {30L, 100L})
    pairs.push_back({"replace all / sed -i " + std::to_string(mb) + " MB", name("BM_ScrivaneReplaceAll", mb),
                     name("BM_SedReplaceAll", mb), "bytes_per_second", "Editor replace all `[c/abc/xyz/*A]`, saved",
                     std::to_string(mb) + " MB of Big5 lines (`bench_support.h`)",
                     "whole process: start, load, replace, save, quit", "`sed -i`", "peak_MiB"});
  pairs.push_back({"change and save / vim 100 MB", name("BM_ScrivaneChangeAndSave", 100),
                   name("BM_VimChangeAndSave", 100), "bytes_per_second",
                   "Editor: one change and [save], backups on", "100 MB of Big5 lines (`bench_support.h`)",
                   "whole process: start, load, change, save, quit", "vim, bytes as they are", "peak_MiB"});
  return bench::run_with_ratios(argc, argv, std::move(pairs));
}
