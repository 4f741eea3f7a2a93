/*
 * Exposes a static one-row table that binds the treeview command to cmd_treeview.
 */
#include "editor/treeview/command_rows.h"

#include "editor/treeview/tree_view.h"

namespace {

const CommandEntry rows[] = {
    {"treeview", 0, 0, cmd_treeview},
};

}  // namespace

std::span<const CommandEntry> treeview_command_rows() { return rows; }
