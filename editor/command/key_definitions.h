#pragma once
// Key bindings made by definition texts ("def f2=[mark block]"): they land
// in the key table's rows.
#include <string_view>

// Binds the key named name (any case) to an owned copy of macro_text; an
// empty text leaves the key without a macro. -1 when name is no key name
// (the definition reader then makes a user macro).
int define_key(std::string_view name, std::string_view macro_text);
// True for a name of the key table.
bool is_key_name(std::string_view name);
// The macro file being loaded (its cache id), 0 outside a load: a binding
// notes it in its row, so unloading the file takes the binding back.
extern int loading_macro_file_id;
