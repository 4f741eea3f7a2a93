// Parsing cost of tall tables: the corner scan and the line generation
// should grow with the table, not with its square. Each runs at 256, 1,024,
// 4,096 and 16,384 rows; after the table, the growth of each step of four
// times the rows is printed (4.00x is linear; a line record is 4 KB, so the
// larger tables also leave the caches).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "../tests/fixture.h"

namespace {

// Two columns, `rows` rows of one text line each.
std::string two_column_table(int rows) {
  std::string text = fixture::big5("┌──┬──┐\n");
  for (int r = 0; r < rows; ++r) {
    char cell[16];
    std::snprintf(cell, sizeof cell, "%04d", r % 10000);
    text += fixture::big5("│") + cell + fixture::big5("│") + "text" + fixture::big5("│\n");
    text += fixture::big5(r + 1 < rows ? "├──┼──┤\n" : "└──┴──┘\n");
  }
  return text;
}

void BM_BeginTableParse(benchmark::State& state) {
  const std::string text = two_column_table(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    quadrell::MemoryLineFile file(text);
    benchmark::DoNotOptimize(BeginTableParse(&file));
  }
  EndTableParse();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BeginTableParse)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);

void BM_GenerateLineCell(benchmark::State& state) {
  const std::string text = two_column_table(static_cast<int>(state.range(0)));
  quadrell::MemoryLineFile file(text);
  fixture::Table t = fixture::parse(file);
  // The first generation of a table takes fresh memory from the system,
  // whose cost (page faults) is the machine's; later ones reuse it.
  { fixture::Lines warm_up(file, t); }
  for (auto _ : state) {
    fixture::Lines lines(file, t);
    if (lines.count() != 2 * state.range(0)) state.SkipWithError("wrong line count");
    benchmark::DoNotOptimize(lines.count());
  }
  EndTableParse();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GenerateLineCell)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);

// The table, then each benchmark's time per row at every size and the
// growth from one size to the next.
class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  GrowthReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times_[run.run_name.function_name][run.complexity_n] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nGrowth when the rows grow four times (4.00x is linear):\n");
    for (const auto& [name, by_rows] : times_) {
      const double* before = nullptr;
      std::int64_t before_rows = 0;
      for (const auto& [rows, time] : by_rows) {
        if (before)
          std::printf("  %-22s %6lld -> %6lld rows: %6.2fx\n", name.c_str(), static_cast<long long>(before_rows),
                      static_cast<long long>(rows), time / *before);
        before = &time;
        before_rows = rows;
      }
    }
  }

 private:
  std::map<std::string, std::map<std::int64_t, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
