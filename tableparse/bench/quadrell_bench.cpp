// Parsing cost of tall tables: the corner scan and the line generation
// should grow with the table, not with its square.
#include <benchmark/benchmark.h>

#include <cstdio>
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
BENCHMARK(BM_BeginTableParse)->RangeMultiplier(4)->Range(256, 4096)->Complexity();

void BM_GenerateLineCell(benchmark::State& state) {
  const std::string text = two_column_table(static_cast<int>(state.range(0)));
  quadrell::MemoryLineFile file(text);
  fixture::Table t = fixture::parse(file);
  for (auto _ : state) {
    fixture::Lines lines(file, t);
    benchmark::DoNotOptimize(lines.count());
  }
  EndTableParse();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GenerateLineCell)->RangeMultiplier(4)->Range(256, 4096)->Complexity();

}  // namespace
