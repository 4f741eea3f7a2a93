#pragma once
// Runs macro text the way one key does: an error ends the run and resets the
// interpreter as reporting it would. Returns the error number and leaves
// none standing for the next run.
#include <string_view>

#include "editor/core/errors.h"
#include "editor/command/interpreter.h"

inline int run_macro_as_key(std::string_view macro) {
  error_number = 0;
  execute_macro_text(macro.data(), static_cast<int>(macro.size()));
  const int error = error_number;
  if (error != 0) reset_interpreter_state();
  error_number = 0;
  return error;
}
