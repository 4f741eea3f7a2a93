// Search speed over a large document: one search that finds only the last
// line, a continuous search counting a find on every line, and the same
// over Big5 text whose second bytes look like ASCII letters. Then a search
// for an absent Big5 string through the 35 MB Big5 zh_TW manual corpus, in
// process over the loaded document and as a whole editor process (start,
// load, search, quit) against grep -F -c over the same file, and the
// editor's start, load and quit alone against the same grep.
#include "bench/bench_support.h"
#include "bench/corpus.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/search/search_state.h"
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

// The Big5 zh_TW manual corpus (35 MB, bench/corpus.h) as the document's lines,
// and a string of four common characters that is not in it.
struct BigText {
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  std::string absent = "\xB8\xD5\xB1\xE6\xA7\xB9\xB2\xA6";  // four characters
  std::string file;
  bool absent_ok = true;

  BigText() {
    const std::string& all = bench::corpus().big5;
    for (std::size_t at = 0; at < all.size();) {
      std::size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      std::size_t stop = end > at && all[end - 1] == '\r' ? end - 1 : end;
      lines.emplace_back(all, at, stop - at);
      bytes += stop - at;
      at = end + 1;
    }
    absent_ok = all.find(absent) == std::string::npos;
    file = bench::corpus_file("big5").string();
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
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(text.file)));
  shutdown_engine();
  set_editor_host(nullptr);
}
BENCHMARK(BM_FindAbsentBig5In35MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// grep -F, bytes compared as bytes, over the same text written to a file
// (the first run brings the file into the page cache).
void BM_GrepF_AbsentBig5In35MB(benchmark::State& state) {
  const BigText& text = big_text();
  const std::vector<std::string> args = {"/usr/bin/grep", "-F", "-c", "-e", text.absent, text.file};
  const std::vector<std::string> env = {"LC_ALL=C"};
  // 1: no line holds it.
  if (bench::run_quietly(args, env) != 1) state.SkipWithError("grep did not run, or found the string");
  for (auto _ : state) bench::run_quietly(args, env);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(text.file)));
}
BENCHMARK(BM_GrepF_AbsentBig5In35MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The editor as a whole process, without a window, on the same file: start,
// load, quit; and start, load, search it for the absent string, quit (the
// commands come from a profile: /D= takes one bracket command).
void run_scrivane(benchmark::State& state, const std::vector<std::string>& options) {
  const BigText& text = big_text();
  std::vector<std::string> args = {bench::scrivane_program().string(), "/B"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(text.file);
  const std::vector<std::string> env = bench::scrivane_environment();
  if (bench::run_quietly(args, env) != 0) {
    state.SkipWithError("the editor did not run, or did not quit");
    return;
  }
  for (auto _ : state) bench::run_quietly(args, env);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(text.file)));
}

void BM_Scrivane_Load35MB(benchmark::State& state) { run_scrivane(state, {"/D=[all quit]"}); }
BENCHMARK(BM_Scrivane_Load35MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scrivane_AbsentBig5In35MB(benchmark::State& state) {
  // The search fails (the string is absent) without ending the macro.
  const std::filesystem::path profile = bench::scratch_folder() / "search.pro";
  bench::write_file(profile, "def autoexec=[top][l/" + big_text().absent + "/][all quit]\n");
  run_scrivane(state, {"/P=" + profile.string()});
}
BENCHMARK(BM_Scrivane_AbsentBig5In35MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const std::string corpus = bench::corpus_name("Big5", bench::corpus().big5.size());
  const std::string job = "Editor search, absent Big5 string", grep = "`grep -F`";
  return bench::run_with_ratios(
      argc, argv,
      {{"search in memory / grep -F as a process", "BM_FindAbsentBig5In35MB", "", "bytes_per_second", job, corpus,
        "in process, document loaded", ""},
       {"scrivane /B load and search / grep -F", "BM_Scrivane_AbsentBig5In35MB", "BM_GrepF_AbsentBig5In35MB",
        "bytes_per_second", job, corpus, "whole process: start, load, search", grep},
       {"scrivane /B load and quit / grep -c -F", "BM_Scrivane_Load35MB", "BM_GrepF_AbsentBig5In35MB",
        "bytes_per_second", "Editor load of a Big5 file", corpus, "whole process: start, load, quit",
        "`grep -c -F`"}});
}
