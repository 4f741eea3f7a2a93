/*
 * Ties the name of each menu command to the function that carries it out; the table is constant
 * with static storage, so the span handed out stays valid.
 */
#include "editor/menus/command_rows.h"

#include "editor/menus/menu_model.h"

namespace {

const CommandEntry rows[] = {
    {"select border", 0, 0, cmd_select_border},
    {"menu end", 0, 0, cmd_menu_end},
    {"menu", 0, 0, cmd_menu},
    {"item", 0, 0, cmd_item},
    {"menu2d", 0, 0, cmd_menu2d},
    {"setmenuitem", 0, 0, cmd_setmenuitem},
    {"popupmenu", 0, 0, cmd_popupmenu},
    {"poppntcode", 0, 0, cmd_poppntcode},
    {"pulldown", 0, 0, cmd_pulldown},
    {"systest", 0, 0, cmd_systest},
};

}  // namespace

std::span<const CommandEntry> menus_command_rows() { return rows; }
