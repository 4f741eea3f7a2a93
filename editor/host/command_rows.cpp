/*
 * Ties command names to the window and mouse handlers that run them; the returned span views a
 * static array and stays valid throughout.
 */
#include "editor/host/command_rows.h"

#include "editor/host/mouse_hooks.h"
#include "editor/host/window_position.h"

namespace {

const CommandEntry rows[] = {
    {"windowpos", 0, 0, cmd_windowpos},
    {"mark dragblock", 0, 0, cmd_mark_dragblock},
    {"mark dragline", 0, 0, cmd_mark_dragline},
    {"mark dragchar", 0, 0, cmd_mark_dragchar},
    {"goto mouse", 0, 0, cmd_goto_mouse},
};

}  // namespace

std::span<const CommandEntry> host_command_rows() { return rows; }
