/*
 * Ties the names of the folder and listing commands to their handlers in one constant table. Some
 * handlers answer to several spellings, each with its own row: "cd", "CD" and "lcd" all reach
 * cmd_cd.
 */
#include "editor/listings/command_rows.h"

#include "editor/listings/listings.h"

namespace {

const CommandEntry rows[] = {
    {"cd", 0, 0, cmd_cd},
    {"CD", 0, 0, cmd_cd},
    {"lcd", 0, 0, cmd_cd},
    {"md", 0, 0, cmd_md},
    {"MD", 0, 0, cmd_md},
    {"rd", 0, 0, cmd_rd},
    {"RD", 0, 0, cmd_rd},
    {"mdir", 0, 0, cmd_mdir},
    {"dir.load", 0, 0, cmd_dir_load},
    {"dir.mark", 0, 0, cmd_dir_mark},
    {"dir.marks", 0, 0, cmd_dir_marks},
    {"dir.reset", 0, 0, cmd_dir_reset},
    {"dir.delete", 0, 0, cmd_dir_delete},
    {"dir.up", 0, 0, cmd_dir_up},
    {"dir.down", 0, 0, cmd_dir_down},
    {"dir.view", 0, 0, cmd_dir_view},
    {"redir", 0, 0, cmd_redir},
    {"dir", 0, 0, cmd_dir},
    {"DIR", 0, 0, cmd_dir},
    {"systemdir", 0, 0, cmd_systemdir},
};

}  // namespace

// The span views the static table without copying it, so it stays valid after the return.
std::span<const CommandEntry> listings_command_rows() { return rows; }
