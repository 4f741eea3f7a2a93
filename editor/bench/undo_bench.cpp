// Undo and redo cost in proportion to the steps they take back: a macro
// that types, undoes and redoes in a loop, and many single-key steps
// undone and redone one by one. Complexity() reports the growth over N.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/command/interpreter.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/undo_journal.h"
#include "editor/session/engine_session.h"
#include "editor/session/headless_host.h"
#include "editor/links/document_links.h"

namespace {

struct Engine {
  Engine() {
    set_editor_host(&host);
    init_engine('E');
    Document* doc = load_document(".undo");
    doc->flags &= ~DOC_IN_COMMAND_LINE;  // typing goes into the text
    load_current_line(*doc);
  }
  ~Engine() {
    shutdown_engine();
    set_editor_host(nullptr);
  }
  static void run(const std::string& macro) {
    raise_undo_boundary();  // as a key does
    execute_macro_text(macro.data(), static_cast<int>(macro.size()));
  }
  HeadlessHost host;
};

// Times one key's macro in a fresh engine; starting and stopping the
// engine (and setup, run first in it) are not timed.
template <class Setup>
void time_macro_in_fresh_engine(benchmark::State& state, const std::string& macro, Setup setup) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      Engine engine;
      setup();
      state.ResumeTiming();
      Engine::run(macro);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

// One key's macro: N rounds of type, undo, redo.
void BM_TypeUndoRedoInOneMacro(benchmark::State& state) {
  time_macro_in_fresh_engine(state, "[repeat " + std::to_string(state.range(0)) + "]'a'[undo][redo][end]", [] {});
}
BENCHMARK(BM_TypeUndoRedoInOneMacro)->RangeMultiplier(2)->Range(200, 3200)->Unit(benchmark::kMillisecond)->Complexity();

// N keys that each open a line, then N [undo]s and N [redo]s.
void BM_UndoAndRedoManyKeys(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      Engine engine;
      for (int i = 0; i < n; ++i) Engine::run("'line'[split]");
      state.ResumeTiming();
      for (int i = 0; i < n; ++i) Engine::run("[undo]");
      for (int i = 0; i < n; ++i) Engine::run("[redo]");
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UndoAndRedoManyKeys)->RangeMultiplier(2)->Range(200, 3200)->Unit(benchmark::kMillisecond)->Complexity();

// One key's macro that makes N records, far more than the journal keeps
// (as a replace over a long file does): each record past the limit drops
// the oldest, at a cost that must not grow with the journal.
void BM_OneUnitPastTheLimit(benchmark::State& state) {
  time_macro_in_fresh_engine(state, "[repeat " + std::to_string(state.range(0)) + "]'line'[split][end]",
                             [] { undo_record_limit = 2000; });
}
BENCHMARK(BM_OneUnitPastTheLimit)->RangeMultiplier(2)->Range(2000, 16000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
