// Whole jobs on a file that users also do with a standard tool, ours and
// the tool's in the same run, each a whole process on a fresh copy of the
// file, with its wall time and peak resident memory (peak_MiB):
// - [sort] of 250,000, 1,000,000 and 2,500,000 Big5 lines, saved in
//   place, against `LC_ALL=C sort --parallel=1 -o` on the same file (the
//   same bytes come out) and against sort on every processor;
// - a replace of a common word (使用 by 採用, [c/使用/採用/*A], in about
//   one line in twelve) in 30 and 100 MB, saved, against `sed -i s/使用/採用/g`
//   in the same bytes (here the same result: sed, unlike ours, does not
//   keep Big5 characters whole, and changes other words, such as 成為, across
//   their characters);
// - one change and a save of a 100 MB file with the backups on (their
//   default), against vim told to take the bytes as they are;
// - the same on a disk, where a save's flushes cost what they cost, against
//   vim keeping a backup too, with each save's processor time (cpu_ms)
//   beside its wall time.
// The files are written below TMPDIR (bench_table.py puts it in memory),
// those of the disk runs below this benchmark's own folder in the build
// tree (or SCRIVANE_BENCH_DISK).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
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
// [sort /E] orders bytes as they are, as `LC_ALL=C sort` does.
void BM_ScrivaneSortExact(benchmark::State& state) {
  time_editor(state, lines_file(state.range(0)), "[sort /E][save]");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_SortOneThread(benchmark::State& state) {
  time_tool(state, lines_file(state.range(0)),
            {"sort", "--parallel=1", "-o", work_file().string(), work_file().string()});
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// [sort] folds case by default, as `sort -f` does.
void BM_SortFoldOneThread(benchmark::State& state) {
  time_tool(state, lines_file(state.range(0)),
            {"sort", "-f", "--parallel=1", "-o", work_file().string(), work_file().string()});
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_SortAllCores(benchmark::State& state) {
  time_tool(state, lines_file(state.range(0)), {"sort", "-o", work_file().string(), work_file().string()});
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The word replaced and its replacement, in Big5.
const std::string old_word = bench::big5("使用"), new_word = bench::big5("採用");

void BM_ScrivaneReplaceAll(benchmark::State& state) {
  time_editor(state, megabytes_file(state.range(0)), "[c/" + old_word + "/" + new_word + "/*A][save]");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(megabytes_file(state.range(0)))));
}
void BM_SedReplaceAll(benchmark::State& state) {
  time_tool(state, megabytes_file(state.range(0)), {"sed", "-i", "s/" + old_word + "/" + new_word + "/g", work_file().string()});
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

// A folder on a disk, gone at exit: SCRIVANE_BENCH_DISK, else beside this
// benchmark in the build tree.
const fs::path& disk_folder() {
  static const bench::RunFolder folder([] {
    const char* given = std::getenv("SCRIVANE_BENCH_DISK");
    std::error_code ec;
    return given && *given ? fs::path(given) : fs::read_symlink("/proc/self/exe", ec).parent_path();
  }());
  return folder.path;
}

// Before each run (not timed): a fresh copy of the file on the disk, the
// backups of earlier runs gone, and everything written back, so that the
// run starts on a quiet disk with a file that was saved a while ago.
void prepare_on_disk(const fs::path& source) {
  const fs::path folder = disk_folder();
  std::error_code ec;
  fs::remove_all(folder / "home" / "state", ec);
  fs::remove_all(folder / "vim-backups", ec);
  fs::create_directories(folder / "vim-backups", ec);
  fs::copy_file(source, folder / "work.txt", fs::copy_options::overwrite_existing, ec);
  if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
}

// Each run's wall time, and its processor time per run (cpu_ms) and peak.
void time_on_disk(benchmark::State& state, const fs::path& source, const std::vector<std::string>& args,
                  const std::vector<std::string>& env) {
  double peak = 0, cpu = 0;
  for (auto _ : state) {
    prepare_on_disk(source);
    const bench::ProcessRun run = bench::run_measured(args, env);
    if (run.status != 0) {
      state.SkipWithError(("failed: " + args[0]).c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    cpu += run.cpu_seconds;
    peak = std::max(peak, run.peak_mib);
  }
  state.counters["cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
  state.counters["peak_MiB"] = peak;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(source)));
}

// The editor with its backups on (the default: versions in its state
// folder, on the same disk as the file).
void BM_ScrivaneSaveOnDisk(benchmark::State& state) {
  const fs::path folder = disk_folder();
  bench::write_file(folder / "run.pro", "def autoexec=[top]'x'[save][all quit]\n");
  std::vector<std::string> env = {"SCRIVANE_HOME=" + (folder / "home").string(), "QT_QPA_PLATFORM=offscreen",
                                  "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=" + folder.string(),
                                  "TMPDIR=" + folder.string()};
  time_on_disk(state, megabytes_file(state.range(0)),
               {bench::scrivane_program().string(), "/B", "/P=" + (folder / "run.pro").string(),
                (folder / "work.txt").string()},
               env);
}
// vim keeping the old file as its backup (in a folder of its own on the
// same disk), flushing what it writes as it does by default.
void BM_VimSaveOnDisk(benchmark::State& state) {
  const fs::path folder = disk_folder();
  time_on_disk(state, megabytes_file(state.range(0)),
               {"vim", "-es", "-u", "NONE", "-i", "NONE", "-N", "-n", "--cmd",
                "set encoding=latin1 fileencodings= backup backupdir=" + (folder / "vim-backups").string(), "-c",
                "normal! ix", "-c", "wq", (folder / "work.txt").string()},
               {"LC_ALL=C", "PATH=/usr/bin:/bin", "HOME=" + folder.string()});
}

#define PROCESS_BENCH(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)
PROCESS_BENCH(BM_ScrivaneSort)->Arg(250000)->Arg(1000000)->Arg(2500000);
PROCESS_BENCH(BM_SortFoldOneThread)->Arg(250000)->Arg(1000000)->Arg(2500000);
PROCESS_BENCH(BM_ScrivaneSortExact)->Arg(250000)->Arg(1000000)->Arg(2500000);
PROCESS_BENCH(BM_SortOneThread)->Arg(250000)->Arg(1000000)->Arg(2500000);
PROCESS_BENCH(BM_SortAllCores)->Arg(250000)->Arg(1000000)->Arg(2500000);
// Short runs move most from one to the next: nine of each.
#define SHORT_PROCESS_BENCH(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9)
SHORT_PROCESS_BENCH(BM_ScrivaneReplaceAll)->Arg(30)->Arg(100);
SHORT_PROCESS_BENCH(BM_SedReplaceAll)->Arg(30)->Arg(100);
PROCESS_BENCH(BM_ScrivaneChangeAndSave)->Arg(100);
PROCESS_BENCH(BM_VimChangeAndSave)->Arg(100);
PROCESS_BENCH(BM_ScrivaneSaveOnDisk)->Arg(100);
PROCESS_BENCH(BM_VimSaveOnDisk)->Arg(100);

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Pair> pairs;
  const auto name = [](const char* bm, long arg) {
    return std::string(bm) + "/" + std::to_string(arg) + "/iterations:3";
  };
  for (const long lines : {250000L, 1000000L, 2500000L}) {
    const std::string corpus = bench::fixed(lines / 1e6, 2) + " M lines, zh_TW manual corpus, Big5";
    pairs.push_back({"[sort] / sort -f --parallel=1 " + std::to_string(lines), name("BM_ScrivaneSort", lines),
                     name("BM_SortFoldOneThread", lines), "items_per_second", "Editor [sort] (case folded), saved in place",
                     corpus, "whole process: start, load, sort, save, quit", "`LC_ALL=C sort -f --parallel=1`",
                     "peak_MiB"});
    for (const auto& [peer, peer_name] : {std::pair{"BM_SortOneThread", "`LC_ALL=C sort --parallel=1`"},
                                          std::pair{"BM_SortAllCores", "`LC_ALL=C sort`, all cores"}})
      pairs.push_back({std::string("[sort /E] / ") + peer_name + " " + std::to_string(lines),
                       name("BM_ScrivaneSortExact", lines), name(peer, lines), "items_per_second",
                       "Editor [sort /E] (bytes as they are), saved in place", corpus,
                       "whole process: start, load, sort, save, quit", peer_name, "peak_MiB"});
  }
  const auto nine = [](const char* bm, long arg) { return std::string(bm) + "/" + std::to_string(arg) + "/iterations:9"; };
  for (const long mb : {30L, 100L})
    pairs.push_back({"replace all / sed -i " + std::to_string(mb) + " MB", nine("BM_ScrivaneReplaceAll", mb),
                     nine("BM_SedReplaceAll", mb), "bytes_per_second", "Editor replace all `[c/使用/採用/*A]`, saved",
                     std::to_string(mb) + " MB, zh_TW manual corpus, Big5",
                     "whole process: start, load, replace, save, quit", "`sed -i`", "peak_MiB"});
  pairs.push_back({"change and save / vim 100 MB", name("BM_ScrivaneChangeAndSave", 100),
                   name("BM_VimChangeAndSave", 100), "bytes_per_second",
                   "Editor: one change and [save], backups on", "100 MB, zh_TW manual corpus, Big5",
                   "whole process: start, load, change, save, quit", "vim, bytes as they are", "peak_MiB"});
  pairs.push_back({"change and save on a disk / vim 100 MB", name("BM_ScrivaneSaveOnDisk", 100),
                   name("BM_VimSaveOnDisk", 100), "bytes_per_second",
                   "Editor: one change and [save], backups on, on a disk", "100 MB, zh_TW manual corpus, Big5",
                   "whole process: start, load, change, save, quit", "vim with 'backup' on", "peak_MiB"});
  return bench::run_with_ratios(argc, argv, std::move(pairs));
}
