// Costs of the calls the programs make often: settings reads and writes,
// small saves, registry reads and the code page conversion of screen text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

// A settings folder of its own, removed at the end.
struct BenchHome {
  fs::path path;
  BenchHome() {
    std::string pattern = (fs::temp_directory_path() / "platform-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
    ::setenv("SCRIVANE_HOME", path.c_str(), 1);
    std::string ini;
    for (int s = 0; s < 20; ++s) {
      ini += "; section " + std::to_string(s) + "\n[Section" + std::to_string(s) + "]\n";
      for (int k = 0; k < 15; ++k)
        ini += "Key" + std::to_string(k) + " = value number " + std::to_string(s * 100 + k) + "\n";
      ini += "\n";
    }
    platform::write_file_atomically(path / "bench.ini", ini);
  }
  ~BenchHome() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

BenchHome& home() {
  static BenchHome h;
  return h;
}

void BM_ProfileRead(benchmark::State& state) {
  home();
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::get_profile_string("section19", "key14", "", "bench.ini"));
}
BENCHMARK(BM_ProfileRead);

// A file that changed since the last read: read and parsed again.
void BM_ProfileReadChanged(benchmark::State& state) {
  home();
  std::string bytes[2];
  platform::read_whole_file(home().path / "bench.ini", bytes[0]);
  bytes[1] = bytes[0] + "\n";
  const fs::path changing = home().path / "changing.ini";
  int turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    platform::write_file_atomically(changing, bytes[turn ^= 1]);
    state.ResumeTiming();
    benchmark::DoNotOptimize(platform::get_profile_string("section19", "key14", "", changing.string()));
  }
}
BENCHMARK(BM_ProfileReadChanged);

void BM_ProfileWrite(benchmark::State& state) {
  home();
  int n = 0;
  for (auto _ : state) platform::write_profile_int("Section10", "Counter", ++n, "bench.ini");
}
BENCHMARK(BM_ProfileWrite);

// A small file saved again and again a few folders down, as an export
// saves a one-page PDF: the walk to the folder, the temporary, the flushes
// and the rename, and the sweep for stale temporaries.
void BM_AtomicSaveSmallFile(benchmark::State& state) {
  const fs::path folder = home().path / "A" / "B" / "C";
  fs::create_directories(folder);
  const std::string bytes(650, 'x');
  for (auto _ : state)
    if (!platform::write_file_atomically(folder / "doc.pdf", bytes)) state.SkipWithError("the save failed");
}
BENCHMARK(BM_AtomicSaveSmallFile);

void BM_RegistryRead(benchmark::State& state) {
  home();
  for (int i = 0; i < 50; ++i)
    platform::registry_set_number(platform::RegistryRoot::CurrentUser, "Software\\Bench\\K" + std::to_string(i),
                                  "V", static_cast<std::uint32_t>(i));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        platform::registry_get_number(platform::RegistryRoot::CurrentUser, "Software\\Bench\\K49", "V"));
}
BENCHMARK(BM_RegistryRead);

void BM_Big5ToUtf8Line(benchmark::State& state) {
  std::string line;
  for (int i = 0; i < 40; ++i) line += "\xA4\xA4\xA4\xE5";  // an 80-column screen row
  for (auto _ : state) benchmark::DoNotOptimize(platform::big5_to_utf8(line));
}
BENCHMARK(BM_Big5ToUtf8Line);

}  // namespace
