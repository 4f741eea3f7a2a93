/*
 * Moves a rectangle of text by rows inside itself. The lines and their cut columns are copied
 * first and the new rows are built from those copies, so a row already overwritten can still be
 * the source of another. The undo step is recorded before the first write, while the lines hold
 * their old text.
 */
#include "editor/document/block_shift.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editor/document/current_line.h"
#include "editor/document/document_file.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/undo_journal.h"
#include "editor/host/host.h"
#include "editor/links/document_links.h"

namespace {

// Seeks, so it leaves the document on line n; shift_block saves the current line before calling
// it.
std::string line_text(Document& doc, int n) {
  if (seek_line(doc, n) != 0) return {};
  const unsigned char* r = current_record(doc);
  if (!r) return {};
  return std::string(reinterpret_cast<const char*>(LineRecord::text(r)),
                     static_cast<std::size_t>(std::max<int>(LineRecord::read(r).length, 0)));
}

// The block's columns of a line, blank-filled past its end.
std::string columns_of(const std::string& text, int left, int width) {
  std::string cut(static_cast<std::size_t>(width), ' ');
  for (int i = 0; i < width; ++i)
    if (left + i < static_cast<int>(text.size())) cut[static_cast<std::size_t>(i)] = text[static_cast<std::size_t>(left + i)];
  return cut;
}

}  // namespace

int shift_block(int top, int left, int bottom, int right, int key, int count) {
  Document* doc = current_document;
  if (!doc || (key != SHIFT_KEY_UP && key != SHIFT_KEY_DOWN) || count < 1) return -1;
  if (top < 0 || bottom >= doc->line_count || top > bottom || left < 0 || right < left ||
      right >= LINE_MAX_LENGTH)
    return -1;
  commit_current_line();
  const int keep = doc->current_line;
  set_undo_range(doc, top, bottom, keep, keep);
  record_undo_step(UNDO_RANGE_CHANGED);
  const int width = right - left + 1;
  std::vector<std::string> before, columns;
  for (int n = top; n <= bottom; ++n) {
    before.push_back(line_text(*doc, n));
    columns.push_back(columns_of(before.back(), left, width));
  }
  const int rows = bottom - top + 1;
  const std::string blanks(static_cast<std::size_t>(width), ' ');
  bool changed = false;
  for (int i = 0; i < rows; ++i) {
    // With four rows, up and count 1, row 0 takes the columns of row 1 and row 3 has from = 4,
    // outside the block, so it gets blanks. A count of four or more blanks the whole block.
    const int from = key == SHIFT_KEY_UP ? i + count : i - count;
    const std::string& moved = from >= 0 && from < rows ? columns[static_cast<std::size_t>(from)] : blanks;
    // An equal row is not rewritten, so its trailing blanks stay and it does not mark the document
    // modified.
    if (moved == columns[static_cast<std::size_t>(i)]) continue;
    std::string text = before[static_cast<std::size_t>(i)];
    // A short line must reach the block's right edge before the replace, which throws if left lies
    // past the end: with left 4 and width 2, "ab" grows to six bytes.
    if (text.size() < static_cast<std::size_t>(left + width)) text.resize(static_cast<std::size_t>(left + width), ' ');
    text.replace(static_cast<std::size_t>(left), static_cast<std::size_t>(width), moved);
    // A changed line is stored as any stored line: trailing blanks go
    // unless BLANKCOMPRESS NULL keeps them.
    if (file_options.blank_compress != 2) {
      const auto last = text.find_last_not_of(' ');
      text.erase(last == std::string::npos ? 0 : last + 1);
    }
    if (seek_line(*doc, top + i) != 0 ||
        replace_line(*doc, text.data(), static_cast<int>(text.size())) != 0) {
      seek_line(*doc, keep);
      load_current_line(*doc);
      return -1;
    }
    changed = true;
  }
  // The reads and writes above moved the current line, so go back to it and refill the line
  // buffer.
  seek_line(*doc, keep);
  load_current_line(*doc);
  if (changed) {
    mark_document_modified();
    editor_host().redraw_window();
  }
  return 0;
}
