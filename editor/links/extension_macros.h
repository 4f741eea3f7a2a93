#pragma once
// Files opened by the user's macros: a user macro named "*.ext" opens files
// with that extension (ignoring case), its text running in place of the load.
#include <string_view>

struct Document;

// Runs the macro for the file's extension. Returns the current document
// when a macro took the file, else null (also while one runs already).
Document* run_extension_macro(std::string_view file_name);
extern bool extension_macro_running;
