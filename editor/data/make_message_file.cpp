// Builds a message file (CMESSAGE.DAT, EMESSAGE.DAT) from its UTF-8 source:
// lines "number<TAB>text", '#' comments. The file begins with a table of
// signed 16-bit little-endian offsets, entry n at byte 2n; each text runs
// to the next LF. Numbers the source leaves out point at an empty text.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/atomic_file.h"
#include "platform/codec.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_message_file SOURCE.txt OUTPUT.DAT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_message_file: cannot read %s\n", argv[1]);
    return 1;
  }
  std::map<int, std::string> texts;
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    // The source is opened in binary mode, so a CR LF file leaves its CR on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    if (tab == std::string::npos) {
      std::fprintf(stderr, "%s:%d: no TAB after the number\n", argv[1], line_number);
      return 1;
    }
    const int n = std::stoi(line.substr(0, tab));
    const auto converted = platform::convert(line.substr(tab + 1), platform::Codepage::Utf8,
                                             platform::Codepage::Big5);
    if (!converted.ok) {
      std::fprintf(stderr, "%s:%d: text does not convert to Big5\n", argv[1], line_number);
      return 1;
    }
    // Negative numbers have no place in the table, and a repeat would silently replace the earlier
    // text.
    if (n < 0 || texts.count(n)) {
      std::fprintf(stderr, "%s:%d: bad or repeated number %d\n", argv[1], line_number, n);
      return 1;
    }
    texts[n] = converted.text;
  }
  // With message 0 present, entry 0 holds the offset right after the table, so it also equals the
  // table's size in bytes.
  if (texts.empty() || !texts.count(0)) {
    std::fprintf(stderr, "%s: message 0 is required (it opens the texts)\n", argv[1]);
    return 1;
  }
  // The highest number decides the table's length, gaps included. With 0 = "AB" and 2 = "C" there
  // are 3 entries and 6 bytes of table; the texts start at 6 and 9, and missing entry 1 points at
  // the lone LF at 11.
  const int count = texts.rbegin()->first + 1;
  std::string body;
  std::map<int, int> offsets;
  const int table_size = 2 * count;
  for (const auto& [n, text] : texts) {
    offsets[n] = table_size + static_cast<int>(body.size());
    body += text;
    body += '\n';
  }
  const int empty_text = table_size + static_cast<int>(body.size());
  body += '\n';
  // Offsets are signed 16-bit, so a longer file could hold texts that no entry can reach.
  if (table_size + static_cast<int>(body.size()) > 32767) {
    std::fprintf(stderr, "%s: the texts pass 32767 bytes\n", argv[1]);
    return 1;
  }
  std::string out;
  for (int n = 0; n < count; ++n) {
    const int offset = offsets.count(n) ? offsets[n] : empty_text;
    // Low byte first: offset 300, hex 012C, is written as 2C 01.
    out += static_cast<char>(offset & 0xFF);
    out += static_cast<char>((offset >> 8) & 0xFF);
  }
  out += body;
  if (!platform::write_file_atomically(argv[2], out)) {
    std::fprintf(stderr, "make_message_file: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
