// Fuzz target of Quadrell: the input is a text file; every table in it is
// parsed through the exported calls in their documented order, and the line
// records it hands back are walked the way a caller walks them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quadrell.h"

namespace {

// A table the library describes must stay inside what it promised.
void check_lines(tag_LINE** lines, int count, const std::vector<tag_FIELD>& fields) {
  for (int i = 0; i < count; ++i) {
    const tag_LINE* line = lines[i];
    if (!line || line->nCells < 0 || line->nCells > QUADRELL_MAX_CELLS) std::abort();
    for (int c = 0; c < line->nCells; ++c) {
      const TableCell& cell = line->aCell[c];
      if (cell.pszText && std::strlen(cell.pszText) >= QUADRELL_TEXT_BYTES) std::abort();
      if (cell.pField && (cell.pField < fields.data() || cell.pField >= fields.data() + fields.size()))
        std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Line by line, as a caller looking for the start of a table does.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    IsBig5TableCorner(text.substr(at, end - at).c_str());
    at = end + 1;
  }

  quadrell::MemoryLineFile file(text);
  for (int table = 0; table < 8; ++table) {
    const int count = BeginTableParse(&file);
    if (count < 0) break;
    std::vector<tag_FIELD> fields(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) GetFormField(static_cast<unsigned short>(i), &fields[static_cast<std::size_t>(i)]);
    const std::uint64_t after_table = file.GetPosition();
    if (count > 0) {
      const int room = std::max(fields.back().nBottomLine, 0) + 1;
      std::vector<tag_LINE*> lines(static_cast<std::size_t>(room), nullptr);
      const int made = GenerateLineCell(&file, lines.data(), static_cast<unsigned short>(count), fields.data());
      if (made > room) std::abort();
      check_lines(lines.data(), made, fields);
      FreeLineArray(made, lines.data());
    }
    EndTableParse();
    if (!file.Seek(after_table)) break;
  }
  return 0;
}
