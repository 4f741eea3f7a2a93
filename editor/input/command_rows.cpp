/*
 * Ties six command names to their handlers and hands the table out as a span, which stays valid
 * because the table is static.
 */
#include "editor/input/command_rows.h"

#include "editor/input/input_commands.h"

namespace {

const CommandEntry rows[] = {
    {"getimm", 0, 0, cmd_getimm},
    {"changeimm", 0, 0, cmd_changeimm},
    {"selectimm", 0, 0, cmd_selectimm},
    {"immdic", 0, 0, cmd_immdic},
    {"push input", 0, 0, cmd_push_input},
    {"pop input", 0, 0, cmd_pop_input},
};

}  // namespace

std::span<const CommandEntry> input_command_rows() { return rows; }
