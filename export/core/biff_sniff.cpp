/*
 * Looks at a file in 512-byte blocks until one begins with 0x09, then derives the version code
 * that selects the engine's format name.
 */
#include "export/core/biff_sniff.h"

#include <fstream>

namespace dabrix {

int SniffBiffVersion(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 5;
  unsigned char block[512];
  for (;;) {
    in.read(reinterpret_cast<char*>(block), sizeof block);
    // A partial last block is not examined, so a file under 512 bytes gives 5.
    if (in.gcount() != static_cast<std::streamsize>(sizeof block)) return 5;
    if (block[0] != 0x09) continue;
    switch (block[1]) {
      case 0x00: return 4;
      case 0x02: return 3;
      case 0x04: return 2;
      case 0x08:
        if (block[5] == 0x06) return 0;
        if (block[5] == 0x05) return 1;
        return 5;
      default: return 5;
    }
  }
}

const char* excel_format_name(int code) {
  switch (code) {
    case 1: return "Excel 5.0";
    case 2: return "Excel 4.0";
    case 3: return "Excel 3.0";
    case 4: return "";
    // Code 5 lands here too, not just 0.
    default: return "Excel 8.0";
  }
}

}  // namespace dabrix
