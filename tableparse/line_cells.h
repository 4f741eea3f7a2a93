#pragma once
// Line and cell generation: turns a table's corner records into one list of
// cells per text line, with the cells' texts read from the file.
#include <cstddef>
#include <string>
#include <vector>

#include "quadrell.h"

namespace quadrell {

// A cell while the lines are built: the exported fields, the index of its
// record and its text (owned here; copied out when the lines are handed over).
struct CellWork {
  TableCell cell{};
  std::size_t field = 0;
  bool has_text = false;
  std::string text;
};
using LineCells = std::vector<CellWork>;

enum class GenerateStatus { Ok, NoTable, TooManyCells };

struct GenerateResult {
  GenerateStatus status = GenerateStatus::NoTable;
  std::vector<LineCells> lines;
};

GenerateResult generate_line_cells(LineFile& file, const tag_FIELD* fields, std::size_t n);

}  // namespace quadrell
