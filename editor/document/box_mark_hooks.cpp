/*
 * Answers which box mark is active: a set override wins, otherwise the installed source decides,
 * and with neither the answer is false and mark stays untouched.
 */
#include "editor/document/box_mark_hooks.h"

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
  return mark_source != nullptr && mark_source(mark); }

void set_box_mark_source(BoxMarkSource source) { mark_source = source; }
