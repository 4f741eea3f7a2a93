// Copy, cut, delete and paste of a whole Big5 text of 100 MB
// (SCRIVANE_BENCH_MB changes the size) in the editor window, as the user
// types them: each runs window_clipboard_driver, the real window with the
// shipped profile, in a fresh process with a settings folder of its own.
// Reported: the wall time from the first key to idle after the last
// (manual time), the driver's own peak resident memory (peak_MiB) and its
// resident memory once the file was open (open_MiB) beside the file's size
// (file_MiB), the longest the window's event loop went without turning
// (longest_stall_ms: the window stops answering), the time the clipboard's
// text took to come after a copy or cut (clipboard_s), whether the message
// line showed anything while the work ran (message_shown), and what the
// work leaves behind: the time of an ordinary key after it (next_key_ms)
// and the longest stall of the window left alone for 3.5 s
// (idle_stall_ms). The driver's whole line is printed after the table.
// With SCRIVANE_BENCH_DISPLAY naming an X display (an Xvfb), the window
// runs on it instead of offscreen, and another program's paste of the
// clipboard is timed too (peer_paste_s).
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

namespace fs = std::filesystem;

// The driver built beside this benchmark.
fs::path driver_program() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path() / "window_clipboard_driver";
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

struct Run {
  int status = -1;
  std::string line;                       // the driver's line of figures
  std::map<std::string, double> figures;  // its numbers by name
  std::string errors;                     // what it wrote on its error stream
};

// The driver in a fresh process on `file`, with a settings, home, temp
// and XDG folder of its own, its output kept.
Run run_driver(const std::string& scenario, const fs::path& file) {
  static int runs = 0;
  const fs::path folder = bench::scratch_folder() / (scenario + "-" + std::to_string(++runs));
  const fs::path runtime = folder / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  const fs::path out = folder / "out.txt", err = folder / "err.txt";
  const std::vector<std::string> args{driver_program().string(), scenario, file.string()};
  std::vector<std::string> env{"SCRIVANE_HOME=" + (folder / "home").string(),
                               "HOME=" + folder.string(),
                               "TMPDIR=" + folder.string(),
                               "XDG_CONFIG_HOME=" + (folder / "config").string(),
                               "XDG_DATA_HOME=" + (folder / "data").string(),
                               "XDG_CACHE_HOME=" + (folder / "cache").string(),
                               "XDG_STATE_HOME=" + (folder / "state").string(),
                               "XDG_RUNTIME_DIR=" + runtime.string(),
                               "LC_ALL=C.UTF-8",
                               "PATH=/usr/bin:/bin"};
  if (const char* display = std::getenv("SCRIVANE_BENCH_DISPLAY"); display && *display) {
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("DISPLAY=" + std::string(display));
  } else {
    env.push_back("QT_QPA_PLATFORM=offscreen");
  }
  const pid_t pid = bench::spawn_into(args, env, out.string(), err.string());
  Run run;
  if (pid < 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.line = file_text(out);
  while (!run.line.empty() && run.line.back() == '\n') run.line.pop_back();
  run.errors = file_text(err);
  // name=number words, up to the quoted message text.
  std::istringstream words(run.line.substr(0, run.line.find(" message=")));
  for (std::string word; words >> word;) {
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    char* end = nullptr;
    const double value = std::strtod(word.c_str() + eq + 1, &end);
    if (end && *end == '\0' && end != word.c_str() + eq + 1) run.figures[word.substr(0, eq)] = value;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return run;
}

void time_window(benchmark::State& state, const std::string& scenario) {
  const fs::path& file = bench::large_big5_text();
  Run run;
  for (auto _ : state) {
    run = run_driver(scenario, file);
    if (run.status != 0 || !run.figures.count("seconds")) {
      state.SkipWithError(("the driver failed (status " + std::to_string(run.status) + "): " + run.line + " " +
                           run.errors.substr(0, 400))
                              .c_str());
      break;
    }
    state.SetIterationTime(run.figures["seconds"]);
  }
  state.counters["peak_MiB"] = run.figures["peak_MiB"];
  state.counters["open_MiB"] = run.figures["open_MiB"];
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(file)) / (1024 * 1024);
  state.counters["longest_stall_ms"] = run.figures["longest_stall_ms"];
  if (scenario == "copy" || scenario == "cut") state.counters["clipboard_s"] = run.figures["clipboard_read_seconds"];
  state.counters["message_shown"] = run.figures["message_texts"] > 0 ? 1 : 0;
  state.counters["next_key_ms"] = run.figures["next_key_ms"];
  state.counters["idle_stall_ms"] = run.figures["idle_stall_ms"];
  if (run.figures.count("peer_paste_seconds")) state.counters["peer_paste_s"] = run.figures["peer_paste_seconds"];
  bench::note(run.line);
  // The boxes the driver answered (a question before a change undo cannot
  // take back).
  std::istringstream errors(run.errors);
  for (std::string line; std::getline(errors, line);)
    if (line.rfind("box: ", 0) == 0) bench::note("  " + line);
}

void BM_WindowCopyAll(benchmark::State& state) { time_window(state, "copy"); }
void BM_WindowCutAll(benchmark::State& state) { time_window(state, "cut"); }
void BM_WindowDeleteAll(benchmark::State& state) { time_window(state, "delete"); }
void BM_WindowCopyAndPasteAll(benchmark::State& state) { time_window(state, "paste"); }

#define WINDOW_BENCH(name) BENCHMARK(name)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond)
WINDOW_BENCH(BM_WindowCopyAll);
WINDOW_BENCH(BM_WindowCutAll);
WINDOW_BENCH(BM_WindowDeleteAll);
WINDOW_BENCH(BM_WindowCopyAndPasteAll);

}  // namespace

// The usual table, then each run's whole line from the driver.
int main(int argc, char** argv) { return bench::run_with_ratios(argc, argv, {}); }
