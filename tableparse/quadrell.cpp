// The six exports. No exception leaves them: a failure is a result of -1 (or
// an empty record).
#include "quadrell.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/box_style.h"
#include "corner_scan.h"
#include "line_cells.h"

namespace {

// The corner records of the last parsed table (process-wide, one caller
// thread at a time).
std::vector<quadrell::Corner> g_corners;

// A line record and its cell texts are one allocation: the texts follow the
// record, so releasing the record releases them, exactly once.
bool hand_over(const std::vector<quadrell::LineCells>& lines, const tag_FIELD* fields,
               tag_LINE** out) {
  std::size_t made = 0;
  for (; made < lines.size(); ++made) {
    const quadrell::LineCells& cells = lines[made];
    if (cells.size() > QUADRELL_MAX_CELLS) break;
    std::size_t text_bytes = 0;
    for (const quadrell::CellWork& w : cells)
      if (w.has_text) text_bytes += w.text.size() + 1;
    auto* line = static_cast<tag_LINE*>(std::calloc(1, sizeof(tag_LINE) + text_bytes));
    if (!line) break;
    char* texts = reinterpret_cast<char*>(line + 1);
    for (const quadrell::CellWork& w : cells) {
      TableCell& c = line->aCell[line->nCells++];
      c = w.cell;
      c.pField = const_cast<tag_FIELD*>(&fields[w.field]);
      c.pszText = nullptr;
      if (!w.has_text) continue;
      std::memcpy(texts, w.text.c_str(), w.text.size() + 1);
      c.pszText = texts;
      texts += w.text.size() + 1;
    }
    out[made] = line;
  }
  if (made == lines.size()) return true;
  for (std::size_t i = 0; i < made; ++i) {
    std::free(out[i]);
    out[i] = nullptr;
  }
  return false;
}

}  // namespace

extern "C" {

int IsBig5TableCorner(const char* line) {
  if (!line) return 0;
  return box::BoxStyleTable::standard().find_kind(line, box::kinds_of({box::kTopLeft})) >= 0 ? 1 : 0;
}

int BeginTableParse(quadrell::LineFile* file) {
  if (!file) return -1;
  try {
    quadrell::ScanResult result = quadrell::parse_table(*file);
    if (result.status != quadrell::ScanStatus::Found) return -1;
    g_corners = std::move(result.corners);
    file->Seek(result.resume);
    return static_cast<int>(g_corners.size());
  } catch (...) {
    return -1;
  }
}

void GetFormField(unsigned short n, tag_FIELD* field) {
  if (!field) return;
  if (n >= g_corners.size()) {
    std::memset(field, 0, sizeof *field);
    return;
  }
  quadrell::to_field(g_corners[n], *field);
}

void EndTableParse(void) {
  g_corners.clear();
  g_corners.shrink_to_fit();
}

int GenerateLineCell(quadrell::LineFile* file, tag_LINE** lines, unsigned short n,
                     const tag_FIELD* fields) {
  if (!file || !lines || !fields || n == 0) return -1;
  try {
    quadrell::GenerateResult result = quadrell::generate_line_cells(*file, fields, n);
    if (result.status != quadrell::GenerateStatus::Ok) return -1;
    if (!hand_over(result.lines, fields, lines)) return -1;
    return static_cast<int>(result.lines.size());
  } catch (...) {
    return -1;
  }
}

void FreeLineArray(int n, tag_LINE** lines) {
  if (!lines) return;
  for (int i = 0; i < n; ++i) {
    std::free(lines[i]);
    lines[i] = nullptr;
  }
}

}  // extern "C"
