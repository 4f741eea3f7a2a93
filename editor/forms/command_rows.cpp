/*
 * Hands out the table that ties the names of the form commands to their handlers, as a span over
 * static storage that stays valid for the whole run.
 */
#include "editor/forms/command_rows.h"

#include "editor/forms/form_commands.h"

namespace {

// The four one-step moves share cmd_field_up, which reads the direction from the command's words
// or a negative length.
const CommandEntry rows[] = {
    {"form", 0, 0, cmd_form},
    {"free form", 0, 0, cmd_free_form},
    {"prev field", 0, 0, cmd_prev_field},
    {"next field", 0, 0, cmd_next_field},
    {"top field", 0, 0, cmd_top_field},
    {"bottom field", 0, 0, cmd_bottom_field},
    {"begin field", 0, 0, cmd_begin_field},
    {"end field", 0, 0, cmd_end_field},
    {"field fnb", 0, 0, cmd_field_fnb},
    {"first field", 0, 0, cmd_first_field},
    {"last field", 0, 0, cmd_last_field},
    {"field up", 0, 0, cmd_field_up},
    {"field down", 0, 0, cmd_field_up},
    {"field left", 0, 0, cmd_field_up},
    {"field right", 0, 0, cmd_field_up},
    {"field pgup", 0, 0, cmd_field_pgup},
    {"field pgdn", 0, 0, cmd_field_pgdn},
    {"mark as form", 0, 0, cmd_mark_as_form},
    {"force form", 0, 0, cmd_force_form},
    {"field", 0, 0, cmd_field},
};

}  // namespace

std::span<const CommandEntry> forms_command_rows() { return rows; }
