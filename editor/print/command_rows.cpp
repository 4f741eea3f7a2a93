/*
 * Lists the font and print commands with their handlers; five print and preview names share
 * cmd_printdialog, and callers get a view of the static table.
 */
#include "editor/print/command_rows.h"

#include "editor/print/font_list.h"
#include "editor/print/print_handoff.h"

namespace {

const CommandEntry rows[] = {
    {"fontdlg", 0, 0, cmd_fontdlg},
    {"genfontlist", 0, 0, cmd_genfontlist},
    {"printdialog", 0, 0, cmd_printdialog},
    {"print", 0, 0, cmd_printdialog},
    {"printmark", 0, 0, cmd_printdialog},
    {"preview", 0, 0, cmd_printdialog},
    {"previewmark", 0, 0, cmd_printdialog},
};

}  // namespace

std::span<const CommandEntry> print_command_rows() { return rows; }
