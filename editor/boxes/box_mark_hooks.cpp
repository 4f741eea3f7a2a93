/*
 * Picks the mark that box drawing uses: an override, held here by value, wins; next an installed
 * source, whose false answer is final; last the editor's current mark, copied field by field.
 */
#include "editor/boxes/box_mark_hooks.h"

#include "editor/document/document_ring.h"
#include "editor/document/marks.h"

namespace {
BoxMarkSource mark_source = nullptr;
bool has_override = false;
BoxMark override_mark;
}  // namespace

void set_box_mark_override(const BoxMark& mark) {
  override_mark = mark;
  has_override = true;
}

void clear_box_mark_override() { has_override = false; }

bool box_active_mark(BoxMark& mark) {
  if (has_override) {
    mark = override_mark;
    return true;
  }
  if (mark_source != nullptr) return mark_source(mark);
  const Mark* m = current_mark;
  // A mark left in another document counts as none.
  if (!m || m->type == NO_MARK || m->document != current_document || !current_document) return false;
  mark = {m->type == BLOCK_MARK, m->top_line, m->left_column, m->bottom_line, m->right_column};
  return true;
}

void set_box_mark_source(BoxMarkSource source) { mark_source = source; }
