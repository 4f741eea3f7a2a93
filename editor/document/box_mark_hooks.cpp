#include "editor/document/box_mark_hooks.h"

namespace {
BoxMarkSource mark_source = nullptr;
}

bool box_active_mark(BoxMark& mark) { return mark_source != nullptr && mark_source(mark); }

void set_box_mark_source(BoxMarkSource source) { mark_source = source; }
