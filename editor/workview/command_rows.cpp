/*
 * Hands out the table that ties the three work-view command names to the functions running them.
 */
#include "editor/workview/command_rows.h"

#include "editor/workview/workview.h"

namespace {

const CommandEntry rows[] = {
    {"workview.add", 0, 0, cmd_workview_add},
    {"workview.del", 0, 0, cmd_workview_del},
    {"workview.list", 0, 0, cmd_workview_list},
};

}  // namespace

std::span<const CommandEntry> workview_command_rows() { return rows; }
