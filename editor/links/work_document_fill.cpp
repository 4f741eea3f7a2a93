/*
 * Swaps a document's text in a fixed order: the old lines and counters go first, the new lines are
 * appended, and only then are cursor and view set to the top.
 */
#include "editor/links/work_document_fill.h"

#include "common/big5.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"

int fill_work_document(Document& doc, const std::vector<std::string>& lines) {
  // A pending edit belongs to the text about to be freed, so it is dropped.
  if (&doc == current_document) line_changed = false;
  free_document_lines(doc);
  doc.line_count = 0;
  doc.total_bytes = 0;
  int rc = 0;
  auto store = [&](const std::string& line) {
    const std::size_t n = big5::safe_cut(line, LOAD_LINE_MAX_LENGTH);
    // After one failure the remaining lines are skipped; those already stored stay.
    if (rc == 0 && append_line(doc, line.data(), static_cast<int>(n)) != 0) rc = -1;
  };
  if (lines.empty()) store(std::string());
  for (const std::string& line : lines) store(line);
  if (doc.line_count == 0) append_line(doc, "", 0);
  doc.current_line = 0;
  seek_line(doc, 0);
  doc.cursor_column = 0;
  doc.left_column = 0;
  doc.cursor_row = 0;
  doc.cursor_screen_column = 0;
  if (&doc == current_document) load_current_line(doc);
  if (rc != 0) raise_out_of_memory();
  return rc;
}
