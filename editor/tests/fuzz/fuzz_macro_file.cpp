// Fuzz target of the editor's macro file reader: the input is a profile
// macro file (like SCRIVANE.PRO), loaded as the editor loads its profile at
// start-up, then its autoexec macro, if it made one, is run (see
// fuzz_engine.h for what the commands may touch).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/command/macro_files.h"
#include "editor/tests/fuzz/fuzz_engine.h"

namespace {

// The input as the profile file, whole, in place of the last one.
void write_profile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzEngine& engine = fuzzing::FuzzEngine::fresh();
  static const std::string path = (fuzzing::enter_sandbox() / "cwd" / "FUZZ.PRO").string();
  write_profile(path, data, size);
  // The cache knows files by modification time, which a run this fast does
  // not change: every input is read afresh.
  free_macro_files();
  load_profile(path);
  engine.run("[autoexec]");
  free_macro_files();
  return 0;
}
