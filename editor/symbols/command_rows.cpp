/*
 * Supplies the single row that binds the command name "symbol table" to cmd_symbol_table.
 */
#include "editor/symbols/command_rows.h"

#include "editor/symbols/symbol_table.h"

namespace {

const CommandEntry rows[] = {
    {"symbol table", 0, 0, cmd_symbol_table},
};

}  // namespace

std::span<const CommandEntry> symbols_command_rows() { return rows; }
