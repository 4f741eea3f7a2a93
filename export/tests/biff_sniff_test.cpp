#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "export/core/biff_sniff.h"

namespace dabrix {
namespace {

namespace fs = std::filesystem;

// A file of `blocks` 512-byte blocks of filler, with a BOF record id and
// version written at the start of block `at` (none when at < 0), plus
// `tail` extra bytes.
fs::path write_blocks(const std::string& name, int blocks, int at, unsigned char id_high, unsigned char version_high,
                      int tail = 0) {
  std::string bytes(static_cast<std::size_t>(blocks) * 512 + static_cast<std::size_t>(tail), '\x01');
  if (at >= 0) {
    const std::size_t o = static_cast<std::size_t>(at) * 512;
    bytes[o] = '\x09';
    bytes[o + 1] = static_cast<char>(id_high);
    bytes[o + 2] = '\x10';
    bytes[o + 3] = '\x00';
    bytes[o + 4] = '\x00';
    bytes[o + 5] = static_cast<char>(version_high);
  }
  const fs::path p = fs::temp_directory_path() / ("dabrix_sniff_" + name);
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

TEST(SniffBiffVersion, DecidesByTheFirstBofBlock) {
  struct Case {
    const char* name;
    int blocks, at;
    unsigned char id_high, version_high;
    int tail;
    int code;
  };
  const Case cases[] = {
      {"biff8", 4, 2, 0x08, 0x06, 0, 0},
      {"biff5", 4, 1, 0x08, 0x05, 0, 1},
      {"biff8_other_version", 2, 0, 0x08, 0x07, 0, 5},
      {"biff4", 1, 0, 0x04, 0, 0, 2},
      {"biff3", 1, 0, 0x02, 0, 0, 3},
      {"biff2", 1, 0, 0x00, 0, 10, 4},
      {"unknown_id", 1, 0, 0x03, 0, 0, 5},
      {"no_bof", 3, -1, 0, 0, 0, 5},
      // A short file is never examined.
      {"short", 0, -1, 0, 0, 300, 5},
      // The last block is short, so a BOF there is not seen.
      {"bof_in_short_tail", 1, -1, 0, 0, 100, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(SniffBiffVersion(write_blocks(c.name, c.blocks, c.at, c.id_high, c.version_high, c.tail)), c.code) << c.name;
  EXPECT_EQ(SniffBiffVersion("/nonexistent/dabrix.xls"), 5);
}

TEST(SniffBiffVersion, StreamOffTheBlockGridIsNotFound) {
  std::string bytes(2048, '\x01');
  bytes[700] = '\x09';
  bytes[701] = '\x08';
  bytes[705] = '\x06';
  const fs::path p = fs::temp_directory_path() / "dabrix_sniff_offgrid";
  std::ofstream(p, std::ios::binary) << bytes;
  EXPECT_EQ(SniffBiffVersion(p), 5);
}

}  // namespace
}  // namespace dabrix
