// Turns a data file we keep in UTF-8 into the Big5 file with CR LF line
// ends that the editor reads: make_big5_file SOURCE TARGET. A character
// without a Big5 form stops it with an error.
#include <cstdio>
#include <string>

#include "platform/atomic_file.h"
#include "platform/codec.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_big5_file SOURCE TARGET\n");
    return 2;
  }
  std::string text;
  if (!platform::read_whole_file(argv[1], text)) {
    std::fprintf(stderr, "make_big5_file: %s cannot be read\n", argv[1]);
    return 1;
  }
  std::string crlf;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const std::string big5 = platform::utf8_to_big5(crlf);
  if (platform::big5_to_utf8(big5) != crlf) {
    std::fprintf(stderr, "make_big5_file: %s holds text without a Big5 form\n", argv[1]);
    return 1;
  }
  std::string error;
  if (!platform::write_file_atomically(argv[2], big5, &error)) {
    std::fprintf(stderr, "make_big5_file: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}
