#include "editor/command/typing_macro.h"

#include <strings.h>

#include "editor/command/command_table.h"
#include "editor/command/interpreter.h"
#include "editor/core/errors.h"

namespace {

bool in_type_hook = false;

bool type_hook_defined() {
  for (const UserMacro* m = user_macros; m; m = m->next)
    if (strcasecmp(m->name.c_str(), "OnType") == 0) return true;
  return false;
}

}  // namespace

void run_on_type_macro() {
  // An undefined hook is no error; not running it at all also keeps the
  // interpreter's open blocks out of reach of a failed nested run.
  if (in_type_hook || !type_hook_defined()) return;  // a hook that types does not call itself again
  in_type_hook = true;
  const int saved = error_number;
  run_macro_quietly("[OnType]");
  error_number = saved;
  in_type_hook = false;
}
