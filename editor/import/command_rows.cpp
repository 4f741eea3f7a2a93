/*
 * Pairs two import commands with their handlers; the returned span points into a static array.
 */
#include "editor/import/command_rows.h"

#include "editor/import/dbf_import.h"
#include "editor/import/wks_import.h"

namespace {

const CommandEntry rows[] = {
    {"loadwks", 0, 0, cmd_loadwks},
    {"loaddbf", 0, 0, cmd_loaddbf},
};

}  // namespace

std::span<const CommandEntry> import_command_rows() { return rows; }
