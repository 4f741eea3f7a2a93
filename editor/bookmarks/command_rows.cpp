/*
 * Ties the bookmark and deletion keywords to their handlers; three deletion words share cmd_xdel,
 * which checks the keyword itself.
 */
#include "editor/bookmarks/command_rows.h"

#include "editor/bookmarks/bookmarks.h"

namespace {

const CommandEntry rows[] = {
    {"xdel", 0, 0, cmd_xdel},
    {"del", 0, 0, cmd_xdel},
    {"erase", 0, 0, cmd_xdel},
    {"here", 0, 0, cmd_here},
    {"ret", 0, 0, cmd_ret},
};

}  // namespace

std::span<const CommandEntry> bookmarks_command_rows() { return rows; }
