/*
 * Lists the command names the shell part provides, each with the handler that runs it, and gives
 * the table out as a span. "browse" and "list" share one handler, so a change to it affects both
 * names.
 */
#include "editor/shell/command_rows.h"

#include "editor/shell/caret_modes.h"
#include "editor/shell/list_browser.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/prompts.h"
#include "editor/shell/screen_commands.h"
#include "editor/shell/split_panes.h"

namespace {

const CommandEntry rows[] = {
    {"browse", 0, 0, cmd_browse},
    {"list", 0, 0, cmd_browse},
    {"insert toggle", 0, 0, cmd_insert_toggle},
    {"insert mode", 0, 0, cmd_insert_mode},
    {"replace mode", 0, 0, cmd_replace_mode},
    {"cursor on", 0, 0, cmd_cursor_on},
    {"cursor off", 0, 0, cmd_cursor_off},
    {"waitkey", 0, 0, cmd_waitkey},
    {"input", 0, 0, cmd_input},
    {"redraw", 0, 0, cmd_redraw},
    {"areacolor", 0, 0, cmd_areacolor},
    {"marktowin", 0, 0, cmd_marktowin},
    {"window", 0, 0, cmd_window},
    {"close", 0, 0, cmd_close},
    {"split screen", 0, 0, cmd_split_screen},
    {"next window", 0, 0, cmd_next_window},
    {"zoom window", 0, 0, cmd_zoom_window},
    {"write", 0, 0, cmd_write},
};

}  // namespace

// The span points into a static array, so it stays valid for the whole run.
std::span<const CommandEntry> shell_command_rows() { return rows; }
