// Large block edits as the user runs them: the editor as a whole batch
// process over a Big5 text of 100 MB (SCRIVANE_BENCH_MB changes the size),
// marking every line and then copying it to the clipboard, cutting it,
// deleting it, or copying and pasting it at the end (as lines and as
// characters, and taken back), or a column block of every line copied and
// pasted, cut, or copied within the text ([sort] and a replace over every
// line are in peer_jobs_bench, beside the tools users compare them with).
// Each reports the process's wall time and its peak resident memory
// (peak_MiB) beside the file's size (file_MiB).
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

namespace fs = std::filesystem;

// The editor over a copy of `source` with the profile's autoexec.
bench::ProcessRun run_editor(const fs::path& source, const std::string& autoexec) {
  const fs::path folder = bench::scratch_folder();
  const fs::path file = folder / "in.txt";
  const fs::path profile = folder / "run.pro";
  fs::copy_file(source, file, fs::copy_options::overwrite_existing);
  // Marked unmodified at the end, so that the run quits without a save.
  bench::write_file(profile, "def autoexec=" + autoexec + "[set dirty off][all quit]\n");
  const std::vector<std::string> args{bench::scrivane_program().string(), "/B", "/P=" + profile.string(), file.string()};
  std::vector<std::string> env = bench::scrivane_environment();
  env.push_back("HOME=" + folder.string());
  env.push_back("TMPDIR=" + folder.string());
  return bench::run_measured(args, env);
}

void time_editor(benchmark::State& state, const fs::path& source, const std::string& autoexec) {
  bench::ProcessRun run;
  for (auto _ : state) {
    run = run_editor(source, autoexec);
    if (run.status != 0) state.SkipWithError("the editor failed");
    state.SetIterationTime(run.seconds);
  }
  state.counters["peak_MiB"] = run.peak_mib;
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(source)) / (1024 * 1024);
}

const std::string kAll = "[top][mark line][bottom][mark line]";

void BM_CopyAll(benchmark::State& state) { time_editor(state, bench::large_big5_text(), kAll + "[copy clipboard]"); }
void BM_CutAll(benchmark::State& state) { time_editor(state, bench::large_big5_text(), kAll + "[cut clipboard]"); }
void BM_DeleteAll(benchmark::State& state) { time_editor(state, bench::large_big5_text(), kAll + "[delete mark]"); }
void BM_CopyAndPasteAll(benchmark::State& state) {
  time_editor(state, bench::large_big5_text(), kAll + "[copy clipboard][unmark][bottom][paste clipboard]");
}
// A column block of every line, pasted into the lines at another column.
void BM_CopyAndPasteColumnBlock(benchmark::State& state) {
  time_editor(state, bench::large_big5_text(),
              "[top][column 1][mark block][bottom][column 10][mark block][copy clipboard][unmark][top][column 5]"
              "[paste clipboard]");
}
// A column block of every line cut, and copied within the text.
void BM_CutColumnBlock(benchmark::State& state) {
  time_editor(state, bench::large_big5_text(), "[top][column 1][mark block][bottom][column 10][mark block][cut clipboard]");
}
void BM_CopyColumnBlockWithin(benchmark::State& state) {
  time_editor(state, bench::large_big5_text(),
              "[top][column 1][mark block][bottom][column 10][mark block][bottom][column 20][copy mark]");
}
// The paste taken back (its redo is larger than the undo journal holds).
void BM_CopyPasteAndUndoAll(benchmark::State& state) {
  time_editor(state, bench::large_big5_text(), kAll + "[copy clipboard][unmark][bottom][paste clipboard][undo]");
}
// The same as characters: the pasted text goes around the cursor.
void BM_CopyAndPasteAllAsCharacters(benchmark::State& state) {
  time_editor(state, bench::large_big5_text(),
              "[top][mark char][bottom][end line][mark char][copy clipboard][unmark][bottom][paste clipboard]");
}
// Opening and quitting alone: what every run above includes.
void BM_OpenOnly(benchmark::State& state) { time_editor(state, bench::large_big5_text(), ""); }

#define EDITOR_BENCH(name) BENCHMARK(name)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond)
EDITOR_BENCH(BM_OpenOnly);
EDITOR_BENCH(BM_CopyAll);
EDITOR_BENCH(BM_CutAll);
EDITOR_BENCH(BM_DeleteAll);
EDITOR_BENCH(BM_CopyAndPasteAll);
EDITOR_BENCH(BM_CopyAndPasteAllAsCharacters);
EDITOR_BENCH(BM_CopyPasteAndUndoAll);
EDITOR_BENCH(BM_CopyAndPasteColumnBlock);
EDITOR_BENCH(BM_CutColumnBlock);
EDITOR_BENCH(BM_CopyColumnBlockWithin);

}  // namespace
