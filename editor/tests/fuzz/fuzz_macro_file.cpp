// Fuzz target of the editor's macro file reader: the input is a profile
// macro file (like SCRIVANE.PRO), loaded as the editor loads its profile at
// start-up, then its autoexec macro, if it made one, is run (see
// fuzz_engine.h for what the commands may touch).
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/testing/fuzz_sandbox.h"
#include "editor/command/macro_files.h"
#include "editor/tests/fuzz/fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzEngine& engine = fuzzing::FuzzEngine::fresh();
  static const std::string path = (fuzzing::enter_sandbox() / "cwd" / "FUZZ.PRO").string();
  fuzzing::write_input(path, data, size);
  // The cache knows files by modification time, which a run this fast does
  // not change: every input is read afresh.
  free_macro_files();
  load_profile(path);
  engine.run("[autoexec]");
  free_macro_files();
  return 0;
}
