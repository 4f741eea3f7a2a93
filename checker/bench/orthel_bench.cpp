// Proofreading throughput on a 10 MB Big5 text, and start-up time with the
// full dictionaries of the build.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "checker/orthel.h"
#include "common/big5.h"

namespace {

std::string ten_megabytes() {
  std::ifstream in(std::string(ORTHEL_DATA_DIR) + "/train_fortunes.txt", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string piece = s.str();
  // Without this return, an empty or missing source would leave the loop below adding nothing for
  // ever. The empty text it gives back makes the throughput run stop with its error message.
  if (piece.empty()) return {};
  std::string text;
  while (text.size() < 10u * 1024 * 1024) text += piece;
  // The last copy overshoots the limit, and the limit may fall between the two bytes of a
  // character, so the length comes from safe_cut.
  text.resize(big5::safe_cut(text, 10u * 1024 * 1024));
  return text;
}

// Relative, so that a deep build folder stays within the 127-byte limit.
const std::string& data_folder() {
  static const std::string folder = std::filesystem::relative(ORTHEL_DATA_DIR).string();
  return folder;
}

long g_reports = 0;
void count(TokenReport*) { ++g_reports; }

void BM_CheckThroughput(benchmark::State& state) {
  static const std::string text = ten_megabytes();
  if (text.empty() || SetZephlintPath(data_folder().c_str()) == 0 || InitBIG5Check() != 1) {
    state.SkipWithError("dictionaries not built");
    return;
  }
  const auto chars = static_cast<std::int64_t>(big5::char_count(text));
  for (auto _ : state) {
    // Cleared on each pass, so that the reports counter shows the count of one pass and not a sum
    // that grows with the number of iterations.
    g_reports = 0;
    CheckBIG5Text(text.c_str(), static_cast<int>(text.size()), count, 0);
    benchmark::DoNotOptimize(g_reports);
  }
  state.SetItemsProcessed(state.iterations() * chars);  // characters per second
  state.counters["reports"] = static_cast<double>(g_reports);
  state.counters["bytes"] = static_cast<double>(text.size());
  ExitBIG5Check();
}
BENCHMARK(BM_CheckThroughput)->Unit(benchmark::kMillisecond);

void BM_StartUp(benchmark::State& state) {
  SetZephlintPath(data_folder().c_str());
  for (auto _ : state) {
    if (InitBIG5Check() != 1) {
      state.SkipWithError("dictionaries not built");
      return;
    }
    // Runs inside the timed loop because the next pass has to start from an unloaded library; the
    // measured time therefore covers loading and unloading together.
    ExitBIG5Check();
  }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

}  // namespace
