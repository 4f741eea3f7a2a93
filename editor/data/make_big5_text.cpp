// Writes a text file we ship in Big5 (the help text scrivane.txt) from its
// UTF-8 source, each line ending with CR LF. A line that does not convert
// stops the build.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/atomic_file.h"
#include "platform/codec.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_big5_text SOURCE.txt OUTPUT.txt\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_big5_text: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string out, line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto converted = platform::convert(line, platform::Codepage::Utf8, platform::Codepage::Big5,
                                             platform::Unconvertible::Fail);
    if (!converted.ok) {
      std::fprintf(stderr, "%s:%d: text does not convert to Big5\n", argv[1], line_number);
      return 1;
    }
    out += converted.text + "\r\n";
  }
  if (!platform::write_file_atomically(argv[2], out)) {
    std::fprintf(stderr, "make_big5_text: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
