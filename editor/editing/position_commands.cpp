#include "editor/editing/position_commands.h"

#include <string>

#include "editor/command/arguments.h"
#include "editor/command/interpreter.h"
#include "editor/document/current_line.h"
#include "editor/document/motion_commands.h"

int cmd_position(const char*, int) {
  const char* name = argument_count() >= 2 ? argument_text(1) : nullptr;
  if (!name) return 0;
  if (const std::string* saved = named_position_command(name)) {
    commit_current_line();
    const std::string command = *saved;  // the run may change the list
    return run_macro(command.c_str());
  }
  return 0;  // an unknown name does nothing
}
