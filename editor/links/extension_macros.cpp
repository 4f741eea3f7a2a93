/*
 * Finds the first user macro named after a file's extension and runs its text, with a flag barring
 * a nested run.
 */
#include "editor/links/extension_macros.h"

#include <string>

#include "editor/command/command_table.h"
#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "platform/paths.h"

bool extension_macro_running = false;

Document* run_extension_macro(std::string_view file_name) {
  if (extension_macro_running) return nullptr;
  const std::size_t dot = file_name.rfind('.');
  // In "x.d/readme" the last dot belongs to the folder, so the file has no extension.
  if (dot == std::string_view::npos || file_name.find('/', dot) != std::string_view::npos) return nullptr;
  const std::string_view ext = file_name.substr(dot + 1);
  for (UserMacro* m = user_macros; m; m = m->next) {
    if (m->name.size() < 3 || m->name.compare(0, 2, "*.") != 0) continue;
    if (!platform::equals_ignore_case(std::string_view(m->name).substr(2), ext)) continue;
    extension_macro_running = true;
    const int n = m->text_length < 0 ? -m->text_length : m->text_length;
    // A copy keeps the text valid should the macro change the list while it runs.
    const std::string text(m->text, static_cast<std::size_t>(n));
    execute_macro_text(text.data(), static_cast<int>(text.size()));
    extension_macro_running = false;
    return current_document;
  }
  return nullptr;
}
