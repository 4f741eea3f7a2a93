// Interpreter speed in bracket commands per second: a loop of assignments
// and conditions, and a macro that edits every line of a large document.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/session/engine_session.h"
#include "editor/session/headless_host.h"
#include "editor/links/document_links.h"

namespace {

void run_counted(benchmark::State& state, const std::string& macro, void (*prepare)()) {
  HeadlessHost host;
  set_editor_host(&host);
  std::uint64_t commands = 0;
  for (auto _ : state) {
    state.PauseTiming();
    init_engine('E');
    if (prepare) prepare();
    const std::uint64_t before = bracket_commands_run;
    state.ResumeTiming();
    if (execute_macro_text(macro.data(), static_cast<int>(macro.size())) != 0) state.SkipWithError("macro failed");
    state.PauseTiming();
    commands += bracket_commands_run - before;
    shutdown_engine();
    state.ResumeTiming();
  }
  state.counters["commands_per_second"] =
      benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
  set_editor_host(nullptr);
}

void BM_RepeatLoopOfAssignmentsAndConditions(benchmark::State& state) {
  const std::string macro =
      "[%i=0][%s=0][repeat 1000000][%i=%i+1][if %i > 500000 && %s >= 0][%s=%s+2][else][%s=%s-1][end][end]";
  run_counted(state, macro, nullptr);
}
BENCHMARK(BM_RepeatLoopOfAssignmentsAndConditions)->Unit(benchmark::kMillisecond)->Iterations(1);

void make_large_document() {
  Document* doc = load_document(".big");
  const std::string text = "a line of text that the macro edits";
  for (int i = 1; i < 100000; ++i) append_line(*doc, text.data(), static_cast<int>(text.size()));
  seek_line(*doc, 0);
  switch_document(doc);
}

void BM_EditEveryLineOf100000(benchmark::State& state) {
  const std::string macro = "[top][repeat 99999][end line]'!'[down][end][end line]'!'";
  run_counted(state, macro, make_large_document);
}
BENCHMARK(BM_EditEveryLineOf100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
