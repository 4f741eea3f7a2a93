// Fuzz target of the editor's macro interpreter: the input is macro text,
// run like one key in a fresh headless engine (see fuzz_engine.h for what
// the commands may touch). Afterwards the interpreter must have closed
// every block and argument frame it opened.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "editor/command/arguments.h"
#include "editor/tests/fuzz/fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzEngine& engine = fuzzing::FuzzEngine::fresh();
  engine.run(std::string_view(reinterpret_cast<const char*>(data), size));
  if (block_level != 0 || current_arguments != nullptr) std::abort();
  return 0;
}
