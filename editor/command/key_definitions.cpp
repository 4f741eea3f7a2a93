#include "editor/command/key_definitions.h"

#include "editor/command/key_table.h"

int loading_macro_file_id = 0;

int define_key(std::string_view name, std::string_view macro_text) {
  const int row = find_key_row(name);
  if (row < 0) return -1;
  KeyDefinition& d = bind_key_row(row);
  d.macro.assign(macro_text);
  d.place = loading_place_of(macro_text.data());
  d.has_macro = !macro_text.empty();
  // Remember which macro file made the binding, so [unload] can take it back.
  d.origin = loading_macro_file_id;
  return 0;
}

bool is_key_name(std::string_view name) { return find_key_row(name) >= 0; }
