/*
 * Lists built-in command words with the handlers that carry them out. The two zeros in each row
 * stand for the length and hash, which init_command_table works out once add_command_rows has
 * copied the rows into the command table. It also sorts them there, so the order of this list has
 * no effect on lookup.
 */
#include "editor/command/command_rows.h"

#include "editor/command/command_handlers.h"
#include "editor/command/definitions.h"
#include "editor/command/entry_fields.h"
#include "editor/command/external_programs.h"
#include "editor/command/input_events.h"
#include "editor/command/key_table.h"
#include "editor/command/macro_files.h"
#include "editor/command/message_commands.h"
#include "editor/command/set_command.h"
#include "editor/command/string_builtins.h"
#include "editor/command/system_builtins.h"

namespace {

// Words are matched byte for byte, which is why "set" and "SET" each need a row. Words that share
// a handler, such as "strleft" and "strright", can be told apart by the command text it receives.
// "next entry" is hashed as "next" alone, since the hash stops at a blank, and is then compared
// whole.
const CommandEntry rows[] = {
    {"do", 0, 0, cmd_do},
    {"repeat", 0, 0, cmd_repeat},
    {"if", 0, 0, cmd_if},
    {"elseif", 0, 0, cmd_elseif},
    {"else", 0, 0, cmd_if},
    {"break", 0, 0, cmd_break},
    {"continue", 0, 0, cmd_continue},
    {"enddef", 0, 0, cmd_enddef},
    {"end", 0, 0, cmd_end},
    {"put", 0, 0, cmd_put},
    {"def", 0, 0, cmd_def},
    {"xdef", 0, 0, cmd_xdef},
    {"key", 0, 0, cmd_key},
    {"escape", 0, 0, cmd_escape},
    {"set", 0, 0, cmd_set},
    {"SET", 0, 0, cmd_set},
    {"message", 0, 0, cmd_message_or_hint},
    {"hint", 0, 0, cmd_message_or_hint},
    {"m", 0, 0, cmd_m},
    {"M", 0, 0, cmd_m},
    {"macro", 0, 0, cmd_m},
    {"unload", 0, 0, cmd_m},
    {"next entry", 0, 0, cmd_next_entry},
    {"check event", 0, 0, cmd_check_event},
    {"strstr", 0, 0, cmd_strstr},
    {"strleft", 0, 0, cmd_strleft},
    {"strright", 0, 0, cmd_strleft},
    {"strmiddle", 0, 0, cmd_strleft},
    {"strupr", 0, 0, cmd_strupr},
    {"strlwr", 0, 0, cmd_strupr},
    {"strlen", 0, 0, cmd_strlen},
    {"strcmp", 0, 0, cmd_strcmp},
    {"atod", 0, 0, cmd_atod},
    {"htod", 0, 0, cmd_htod},
    {"dtoh", 0, 0, cmd_dtoh},
    {"beep", 0, 0, cmd_beep},
    {"delay", 0, 0, cmd_delay},
    {"asc", 0, 0, cmd_asc},
    {"random", 0, 0, cmd_random},
    {"null", 0, 0, cmd_null},
    {"win", 0, 0, cmd_win},
    {"dos", 0, 0, cmd_dos},
    {"getenv", 0, 0, cmd_getenv},
    {"cal", 0, 0, cmd_cal},
    {"mul", 0, 0, cmd_mul},
    {"sum", 0, 0, cmd_mul},
    {"avg", 0, 0, cmd_mul},
    {"eb", 0, 0, cmd_eb},
    {"rundll", 0, 0, cmd_rundll},
    {"writeini", 0, 0, cmd_writeini},
    {"getini", 0, 0, cmd_getini},
    {"getreg", 0, 0, cmd_getreg},
    {"writereg", 0, 0, cmd_writereg},
    {"delreg", 0, 0, cmd_delreg},
    {"shellexec", 0, 0, cmd_shellexec},
};

}  // namespace

std::span<const CommandEntry> command_command_rows() { return rows; }
