/*
 * Pairs the names of the office commands with their functions in one constant table, which
 * office_command_rows hands out without copying.
 */
#include "editor/office/command_rows.h"

#include "editor/office/longline.h"
#include "editor/office/office_commands.h"

namespace {

const CommandEntry rows[] = {
    {"worddialog", 0, 0, cmd_worddialog},
    {"wordtotxt", 0, 0, cmd_wordtotxt},
    {"txttoword", 0, 0, cmd_txttoword},
    {"txttopdf", 0, 0, cmd_txttopdf},
    {"longline", 0, 0, cmd_longline},
};

}  // namespace

std::span<const CommandEntry> office_command_rows() { return rows; }
