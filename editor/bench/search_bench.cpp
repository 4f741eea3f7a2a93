// Search speed over a large document: one search that finds only the last
// line, a continuous search counting a find on every line, and the same
// over Big5 text whose second bytes look like ASCII letters. Then a search
// for an absent Big5 string through 35 MB of Big5 text, with grep -F over
// the same text as the peer (the ratio is printed after the table).
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/search_state.h"
#include "editor/session/engine_session.h"
#include "editor/session/headless_host.h"
#include "editor/links/document_links.h"

namespace {

constexpr int LINES = 100000;

void run_search_macro(benchmark::State& state, const std::string& line, const std::string& macro) {
  HeadlessHost host;
  set_editor_host(&host);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    init_engine('E');
    Document* doc = load_document(".big");
    for (int i = 1; i < LINES; ++i) append_line(*doc, line.data(), static_cast<int>(line.size()));
    append_line(*doc, "the needle", 10);
    seek_line(*doc, 0);
    switch_document(doc);
    state.ResumeTiming();
    if (execute_macro_text(macro.data(), static_cast<int>(macro.size())) != 0) state.SkipWithError("macro failed");
    state.PauseTiming();
    bytes += static_cast<std::int64_t>(line.size()) * LINES;
    shutdown_engine();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes);
  set_editor_host(nullptr);
}

void BM_FindTheLastOf100000Lines(benchmark::State& state) {
  run_search_macro(state, "a line of text without the word we look for, of some length", "[top][l/needle/]");
}
BENCHMARK(BM_FindTheLastOf100000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CountAFindOnEveryLine(benchmark::State& state) {
  run_search_macro(state, "a line of text with one word: text", "[top][l/WORD/*]");
}
BENCHMARK(BM_CountAFindOnEveryLine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindInBig5Lines(benchmark::State& state) {
  std::string big5;
  for (int i = 0; i < 30; ++i) big5 += "\xA4\x41\xA5\x61";  // second bytes A and a
  run_search_macro(state, big5, "[top][l/needle/]");
}
BENCHMARK(BM_FindInBig5Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

// 35 MB of Big5 lines of 20 to 60 characters (some ASCII among them), and
// a string of four common characters that is not in it.
struct BigText {
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  std::string absent = "\xB8\xD5\xB1\xE6\xA7\xB9\xB2\xA6";  // four characters
  std::string file;
  bool absent_ok = true;

  BigText() {
    std::mt19937 random(34);
    std::string all;
    while (bytes < (35u << 20)) {
      std::string line;
      const int chars = 20 + static_cast<int>(random() % 41);
      for (int c = 0; c < chars; ++c) {
        if (random() % 8 == 0) {
          line += static_cast<char>('a' + random() % 26);
          continue;
        }
        const unsigned lead = 0xA4 + random() % (0xC6 - 0xA4);
        const unsigned k = random() % 157;
        line += static_cast<char>(lead);
        line += static_cast<char>(k < 63 ? 0x40 + k : 0xA1 + (k - 63));
      }
      bytes += line.size();
      all += line;
      all += '\n';
      lines.push_back(std::move(line));
    }
    absent_ok = all.find(absent) == std::string::npos;
    file = (bench::scratch_folder() / "big5-35MB.txt").string();
    std::ofstream(file, std::ios::binary) << all;
  }
};

const BigText& big_text() {
  static const BigText text;
  return text;
}

void BM_FindAbsentBig5In35MB(benchmark::State& state) {
  const BigText& text = big_text();
  if (!text.absent_ok) {
    state.SkipWithError("the absent string is in the text");
    return;
  }
  HeadlessHost host;
  set_editor_host(&host);
  init_engine('E');
  Document* doc = load_document(".big");
  for (const std::string& line : text.lines) append_line(*doc, line.data(), static_cast<int>(line.size()));
  seek_line(*doc, 0);
  switch_document(doc);
  const std::string macro = "[top][l/" + text.absent + "/]";
  for (auto _ : state) {
    execute_macro_text(macro.data(), static_cast<int>(macro.size()));
    if (current_document->current_line != 0) state.SkipWithError("the search moved");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.bytes));
  shutdown_engine();
  set_editor_host(nullptr);
}
BENCHMARK(BM_FindAbsentBig5In35MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// grep -F, bytes compared as bytes, over the same text written to a file
// (the first run brings the file into the page cache).
void BM_GrepF_AbsentBig5In35MB(benchmark::State& state) {
  const BigText& text = big_text();
  const char* grep = "/usr/bin/grep";
  const char* argv[] = {grep, "-F", "-c", "-e", text.absent.c_str(), text.file.c_str(), nullptr};
  const char* envp[] = {"LC_ALL=C", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  auto run = [&] {
    pid_t pid = 0;
    if (posix_spawn(&pid, grep, &actions, nullptr, const_cast<char**>(argv), const_cast<char**>(envp)) != 0)
      return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;  // 1: no line holds it
  };
  if (!run()) state.SkipWithError("grep did not run, or found the string");
  for (auto _ : state) run();
  posix_spawn_file_actions_destroy(&actions);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (text.bytes + text.lines.size())));
}
BENCHMARK(BM_GrepF_AbsentBig5In35MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::run_with_ratios(
      argc, argv, {{"search for an absent Big5 string / grep -F", "BM_FindAbsentBig5In35MB", "BM_GrepF_AbsentBig5In35MB"}});
}
