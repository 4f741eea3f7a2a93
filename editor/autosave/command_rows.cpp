/*
 * Exposes the constant row that ties the name autobackupdlg to its handler.
 */
#include "editor/autosave/command_rows.h"

#include "editor/autosave/auto_backup.h"

namespace {

const CommandEntry rows[] = {
    {"autobackupdlg", 0, 0, cmd_autobackupdlg},
};

}  // namespace

std::span<const CommandEntry> autosave_command_rows() { return rows; }
