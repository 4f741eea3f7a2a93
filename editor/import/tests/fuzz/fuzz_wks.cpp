// Fuzz target of the worksheet reader: the input is a WKS file, read as
// [loadwks] reads it.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "common/testing/fuzz_sandbox.h"
#include "editor/import/wks_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::enter_sandbox();
  std::ofstream("S.WKS", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  read_wks_sheet("S.WKS");
  return 0;
}
