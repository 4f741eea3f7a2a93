// Search speed over a large document: one search that finds only the last
// line, a continuous search counting a find on every line, and the same
// over Big5 text whose second bytes look like ASCII letters.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/search_state.h"
#include "editor/host/engine_session.h"
#include "editor/host/headless_host.h"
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

}  // namespace
