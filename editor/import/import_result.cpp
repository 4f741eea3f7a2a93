/*
 * Turns an import result into what the user sees: first the document with its lines, then either
 * the error and its text or the loaded message.
 */
#include "editor/import/import_result.h"

#include "editor/core/errors.h"
#include "editor/core/host.h"
#include "editor/core/messages.h"
#include "editor/links/document_commands.h"
#include "editor/links/work_document_fill.h"

void set_damage(ImportResult& r, int message, std::initializer_list<FormatValue> values) {
  char text[1024];
  format_text(text, sizeof text, message_file_text(message), values);
  r.error = ERR_DAMAGED_FILE;
  r.damage = text;
}

int show_import_result(const ImportResult& r) {
  // Built even when an error follows, so the rows read before the damage stay visible.
  if (r.made_document) {
    Document* doc = open_fresh_document(r.document_name);
    if (!doc) return -1;
    if (fill_work_document(*doc, r.lines) != 0) return -1;
    editor_host().redraw_window();
  }
  if (r.error != 0) {
    error_number = r.error;
    set_error_text(r.error, r.damage);
    return -1;
  }
  if (r.made_document) set_pending_message(MSG_FILE_LOADED);
  return 0;
}
