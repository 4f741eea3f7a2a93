// Fuzz target of the dBASE table reader with its NDX and NTX indexes. The
// input: a mode byte (0 the table alone, 1 with an NDX index, 2 with an NTX
// index, 3 one record shown vertically), the index part's length (4 bytes,
// little-endian), the index part (for mode 3 its first byte is the record
// number), then the table. The files are read as [loaddbf] reads them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "common/testing/fuzz_sandbox.h"
#include "editor/import/dbf_import.h"

namespace {

void write(const char* name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::enter_sandbox();
  if (size < 5) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const int mode = data[0] % 4;
  const std::size_t index_length =
      std::min<std::size_t>(data[1] | data[2] << 8 | data[3] << 16 | static_cast<std::size_t>(data[4]) << 24, size - 5);
  const std::string_view index = input.substr(5, index_length);
  write("T.DBF", input.substr(5 + index_length));
  std::string second;
  if (mode == 1 || mode == 2) {
    second = mode == 1 ? "I.NDX" : "I.NTX";
    write(second.c_str(), index);
  } else if (mode == 3) {
    second = "#" + std::to_string(index.empty() ? 1 : static_cast<unsigned char>(index[0]));
  }
  read_dbf_table("T.DBF", second);
  return 0;
}
