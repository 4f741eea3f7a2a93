// [replace]: the replace dialog fills the search record; [find next] then
// runs the replace driver because the record is in replace mode.
#include "editor/editing/replace_commands.h"
#include "editor/editing/search_commands.h"
#include "editor/document/current_line.h"

namespace {
int no_replace_dialog() { return 0; }
}  // namespace

int (*show_replace_dialog)() = no_replace_dialog;

int cmd_replace(const char*, int) {
  commit_current_line();
  const int r = show_replace_dialog();
  if (r != 1) return r;
  return cmd_find_next(nullptr, -1);
}
