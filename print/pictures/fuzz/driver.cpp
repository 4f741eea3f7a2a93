// Runs a fuzz target without libFuzzer: every seed file of a folder, then a
// fixed number of deterministic mutations of them. Used in the test build so
// that each reader is exercised with damaged input on every run.
//   driver <seed folder> <mutations>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Loads the seeds in name order, then hands the target an empty input, each seed unchanged and
// last the mutated copies. One Random with a fixed start value makes every choice, so the same
// seeds and count give the same inputs again. The target's return value is ignored.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// A xorshift generator. The state must start nonzero, since zero would yield zero forever.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // Gives 0 to n - 1. For n of 0 it gives 0 without advancing the state, which avoids a division
  // by zero.
  std::size_t below(std::size_t n) { return n ? static_cast<std::size_t>(next() % n) : 0; }
};

void mutate(std::vector<std::uint8_t>& bytes, Random& random) {
  static const std::uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x0C, 0xC0};
  int edits = 1 + static_cast<int>(random.below(8));
  for (int i = 0; i < edits; ++i) {
    std::size_t at = random.below(bytes.size());
    switch (random.below(6)) {
      case 0:
        if (!bytes.empty()) bytes[at] ^= static_cast<std::uint8_t>(1u << random.below(8));
        break;
      case 1:
        if (!bytes.empty()) bytes[at] = kInteresting[random.below(std::size(kInteresting))];
        break;
      case 2:
        if (!bytes.empty()) bytes[at] = static_cast<std::uint8_t>(random.next());
        break;
      // Shortens or keeps, never grows: 10 bytes become 0 to 10, so later edits can meet an empty
      // input.
      case 3: bytes.resize(random.below(bytes.size() + 1)); break;
      case 4:
        // Needs no check for empty: at is then 0, and the insertion lets the input grow again.
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     static_cast<std::uint8_t>(random.next()));
        break;
      default:
        // A 16-bit field set to a large value: sizes, counts and offsets.
        if (at + 1 < bytes.size()) {
          // Read low byte first, the pair becomes 0x7FFF (32767) or 0xFFFF (65535).
          bytes[at] = 0xFF;
          bytes[at + 1] = static_cast<std::uint8_t>(random.below(2) ? 0x7F : 0xFF);
        }
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <seed folder> <mutations>\n", argv[0]);
    return 2;
  }
  std::vector<std::vector<std::uint8_t>> seeds;
  std::vector<std::filesystem::path> names;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.is_regular_file()) names.push_back(entry.path());
  // Directory order is unspecified and seeds are picked by index, so sorting keeps runs
  // repeatable.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    std::ifstream in(name, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "no seeds in %s\n", argv[1]);
    return 2;
  }
  LLVMFuzzerTestOneInput(nullptr, 0);
  for (const auto& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
  long mutations = std::strtol(argv[2], nullptr, 10);
  Random random{0x9E3779B97F4A7C15ull};
  for (long i = 0; i < mutations; ++i) {
    // A fresh copy, so edits don't pile up from one round to the next.
    std::vector<std::uint8_t> input = seeds[random.below(seeds.size())];
    mutate(input, random);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%zu seeds and %ld mutations ran\n", seeds.size(), mutations);
  return 0;
}
