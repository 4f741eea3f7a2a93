#pragma once
// The built-in commands this room owns, as rows for the command table.
#include <span>

#include "editor/command/command_table.h"

std::span<const CommandEntry> import_command_rows();
