#pragma once
// Tables built into the library at build time by tranzel_gen (see README):
// the GB/Big5 table resource, the two detection lists, and the code pages
// 936 and 950 as iconv defines them.
#include <cstddef>
#include <cstdint>

namespace tranzel::res {

extern const unsigned char kStrTbl[];
extern const std::size_t kStrTblSize;
// The two tables that STRTBL fills, filled from it at build time: the
// image of every double-byte code, at code - 0x8100.
extern const std::uint16_t kGbToBig5ByCode[0x10000 - 0x8100];
extern const std::uint16_t kBig5ToGbByCode[0x10000 - 0x8100];

// Where the character pass takes another Big5 code for a GB code than the
// table: a character that is one of its own traditional forms (台 among 臺
// 檯 颱 台) and that Big5 holds stays itself, where the table takes the
// preferred form; the ETen numbers (①, ⑴, ⅰ at C6A1-C6BE) come back as
// those codes, where the table has □.
struct CodePair {
  std::uint16_t gb;
  std::uint16_t big5;
};
extern const CodePair kGbCharacterForms[];
extern const std::size_t kGbCharacterFormCount;

extern const unsigned char kTestTbl1[244];  // frequent characters in Big5
extern const unsigned char kTestTbl2[244];  // the same characters in GB

// Decoding: kXxxSingle[b - 0x80] for bytes 0x80..0xFF, kXxxDouble[(lead -
// 0x81) * 256 + trail] for double-byte codes; 0 = no character.
extern const std::uint16_t kCp936Single[128];
extern const std::uint16_t kCp936Double[126 * 256];
extern const std::uint16_t kCp950Single[128];
extern const std::uint16_t kCp950Double[126 * 256];

// Encodings that differ from "the first code that decodes to the unit":
// code 0 means the code page cannot hold the unit.
struct EncodeOverride {
  std::uint16_t unit;
  std::uint16_t code;
};
extern const EncodeOverride kCp936Overrides[];
extern const std::size_t kCp936OverrideCount;
extern const EncodeOverride kCp950Overrides[];
extern const std::size_t kCp950OverrideCount;

}  // namespace tranzel::res
