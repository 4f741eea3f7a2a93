// Writes the fix index of each side, ready to map, beside the shipped fix
// lists (run by the build after tranzel_gen), so that a first run with a
// fresh settings folder maps it instead of sorting the lists.
//
//   tranzel_mkindex FOLDER
#include "convert/src/converter.h"
#include "convert/src/index_files.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tranzel_mkindex FOLDER\n";
    return 2;
  }
  tranzel::LoadCodeTables();
  for (const tranzel::Side side : {tranzel::Side::Big5, tranzel::Side::Gb}) {
    std::string error;
    if (!tranzel::WriteReadyIndex(side, argv[1], error)) {
      std::cerr << "tranzel_mkindex: " << error << "\n";
      return 1;
    }
  }
  return 0;
}
