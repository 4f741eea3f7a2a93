#include "editor/shell/screen_commands.h"

#include "editor/document/document_ring.h"
#include "editor/links/document_links.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/window_display.h"

int cmd_redraw(const char*, int) {
  Document* doc = current_document;
  if (doc && !(doc->flags & (DOC_FORM_MODE | DOC_VERTICAL_TYPING))) {
    commit_current_line();
    draw_text_window();
  }
  draw_status_line();
  draw_command_row();
  refresh_screen();
  return 0;
}
