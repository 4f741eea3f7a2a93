/*
 * Binds the command word "faxdialog" to cmd_faxdialog in a static table.
 */
#include "editor/fax/command_rows.h"

#include "editor/fax/fax_commands.h"

namespace {

const CommandEntry rows[] = {
    {"faxdialog", 0, 0, cmd_faxdialog},
};

}  // namespace

std::span<const CommandEntry> fax_command_rows() { return rows; }
