#pragma once
// The corner scan: finds a box table in a line file and lists its corner
// glyphs as records, sorted, compacted and with the extents of the closing
// corners worked out.
#include <cstdint>
#include <string_view>
#include <vector>

#include "quadrell.h"

namespace quadrell {

// The eleven numbers of a tag_FIELD without its reserved tail: the library
// keeps these and widens them to tag_FIELD only when a caller asks.
struct Corner {
  std::int32_t nLine = 0;
  std::int32_t bTopLeft = 0;
  std::int32_t bCloseOnly = 0;
  std::int32_t bHasText = 0;
  std::int32_t bClosed = 0;
  std::int32_t nStyle = 0;
  std::int32_t nColumn = 0;
  std::int32_t nKind = 0;
  std::int32_t nBottomLine = 0;
  std::int32_t nRightColumn = 0;
  std::int32_t nPosOrKind = 0;
};

void to_field(const Corner& corner, tag_FIELD& field);

// A blank for the scan: the ASCII space (1 byte) or the full-width space
// A1 40 (2 bytes); 0 when the bytes at pos are no blank.
int blank_width(std::string_view line, std::size_t pos);

enum class ScanStatus { Found, NoTable, TooLarge };

struct ScanResult {
  ScanStatus status = ScanStatus::NoTable;
  std::vector<Corner> corners;  // sorted and compacted
  std::uint64_t resume = 0;     // where the file is to stand afterwards
};

// Looks for the next line holding a top-left corner from the file's current
// position and scans the table that starts there.
ScanResult parse_table(LineFile& file);

// The steps of parse_table, exposed for tests.
void sort_and_compact(std::vector<Corner>& corners);
void compute_extents(std::vector<Corner>& corners);

}  // namespace quadrell
