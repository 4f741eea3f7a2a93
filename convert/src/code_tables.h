#pragma once
// The GB <-> Big5 character tables and the table pass that every GB/Big5
// conversion starts with. A double-byte character is the 16-bit value
// lead * 256 + trail; a byte 0x81 or above opens one, bytes 0x00..0x80 stand
// alone.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tranzel {

// GB2312 proper (mode 0) or GBK (mode 1); any other mode answers false.
bool IsGB2312Code(unsigned code, int mode);
bool IsBig5Code(unsigned code);

constexpr std::uint16_t kBig5WhiteSquare = 0xA1BC;
constexpr std::uint16_t kGbWhiteSquare = 0xA1F5;

enum Direction { GbToBig5 = 0, Big5ToGb = 1 };

// Why loading the table resource stopped early; the line is 0-based.
struct TableLoadProblem {
  enum Kind { None, BadGbCode, BadBig5Code } kind = None;
  int line = 0;
};

// Entries of a table by code (Lookup::by_code): codes 0x8100..0xFFFF.
constexpr unsigned kByCodeEntries = 0x10000 - 0x8100;

// A byte that follows no lead byte in either code page: a control, a
// blank, a digit or ASCII punctuation, and DEL.
constexpr bool CannotTrail(unsigned byte) { return byte < 0x40 || byte == 0x7F; }
// What a lead byte before such a byte becomes: "?" standing alone, and the
// byte after it kept (a line feed stays a line feed). The pair keeps its
// two bytes, so every pass counts the text's characters as before.
constexpr std::uint16_t StrayLeadImage(unsigned next) { return static_cast<std::uint16_t>('?' << 8 | next); }

class CodeTables {
 public:
  CodeTables();  // every entry holds the white square of its side

  // Tables made at build time (each as Lookup::by_code holds it), used
  // where they lie: nothing to read, fill or copy at start-up.
  static CodeTables prebuilt(const std::uint16_t* gb_to_big5_by_code, const std::uint16_t* big5_to_gb_by_code);

  // Fills both tables from the table resource: lines of one GBK code followed
  // by the Big5 codes it stands for (preferred first). Later lines overwrite
  // earlier ones; a bad code stops loading and keeps what was set.
  TableLoadProblem load(std::string_view strtbl);

  std::uint16_t gb_to_big5(unsigned gb) const;
  std::uint16_t big5_to_gb(unsigned b5) const;

  // One direction's table as the passes read it: the image of a
  // double-byte code, the white square outside the table.
  struct Lookup {
    const std::uint16_t* table;
    unsigned first, count;
    std::uint16_t square;
    // The image of every double-byte code (lead 0x81 and above) at
    // code - 0x8100: one load without a range check.
    const std::uint16_t* by_code;
    unsigned image(unsigned code) const { return code >= 0x8100 ? by_code[code - 0x8100] : square; }
  };
  Lookup lookup(Direction d) const;

  // The table pass: converts in into out (appended). A lone lead byte at the
  // end is dropped, one before a byte that cannot follow it becomes "?" and
  // that byte stays; characters out of range or without a counterpart
  // become the white square of the target side.
  void table_pass(std::string_view in, Direction d, std::string& out) const;
  // The same into a buffer of at least in.size() bytes; returns the length.
  std::size_t table_pass(std::string_view in, Direction d, char* out) const;
  // The table pass over the whole characters of a piece of a longer text:
  // a lead byte at the piece's end is left for the next piece. Every byte
  // converted gives one byte, so out needs in.size() bytes; returns the
  // bytes converted.
  std::size_t table_pass_piece(std::string_view in, Direction d, char* out) const;

  // The same rule written over the text itself; a lone last byte stays.
  void rewrite_in_place(std::string& text, Direction d) const;

 private:
  TableLoadProblem read(std::string_view strtbl, std::uint16_t* gb2b5, std::uint16_t* b52gb);

  // Both directions by code (GB to Big5 first) once loaded from a
  // resource; copies share it, and load makes its own.
  std::shared_ptr<const std::vector<std::uint16_t>> storage_;
  // Lookup::by_code of each direction.
  const std::uint16_t* gb2b5_by_code_ = nullptr;
  const std::uint16_t* b52gb_by_code_ = nullptr;
};

}  // namespace tranzel
