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
  quadrell::release_kept_memory();
}

int GenerateLineCell(quadrell::LineFile* file, tag_LINE** lines, unsigned short n,
                     const tag_FIELD* fields) {
  if (!file || !lines || !fields || n == 0) return -1;
  try {
    int count = 0;
    if (quadrell::generate_line_cells(*file, fields, n, lines, count) != quadrell::GenerateStatus::Ok) return -1;
    return count;
  } catch (...) {
    return -1;
  }
}

void FreeLineArray(int n, tag_LINE** lines) {
  if (!lines) return;
  for (int i = 0; i < n; ++i) {
    if (lines[i]) quadrell::release_line(lines[i]);
    lines[i] = nullptr;
  }
}

}  // extern "C"
