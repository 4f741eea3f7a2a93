/*
 * Binds the bracketed command words for files, saving, quitting, conversion and help to their
 * handler functions, as a constant table handed out whole.
 */
#include "editor/links/command_rows.h"

#include "editor/links/context_help.h"
#include "editor/links/converter_binding.h"
#include "editor/links/document_commands.h"
#include "editor/links/document_links.h"
#include "editor/links/file_commands.h"
#include "editor/links/file_log.h"
#include "editor/links/hex_dump.h"
#include "editor/links/save_quit.h"

namespace {

// Spellings that share a handler have a row apiece, upper case included where it is listed. "move"
// runs cmd_copy and "force quit" runs cmd_q, so the handler pointer alone does not tell which word
// was used.
const CommandEntry rows[] = {
    {"edit", 0, 0, cmd_edit},
    {"EDIT", 0, 0, cmd_edit},
    {"e", 0, 0, cmd_edit},
    {"E", 0, 0, cmd_edit},
    {"file", 0, 0, cmd_file},
    {"FILE", 0, 0, cmd_file},
    {"save", 0, 0, cmd_save},
    {"SAVE", 0, 0, cmd_save},
    {"q", 0, 0, cmd_q},
    {"Q", 0, 0, cmd_q},
    {"quit", 0, 0, cmd_q},
    {"QUIT", 0, 0, cmd_q},
    {"force quit", 0, 0, cmd_q},
    {"all quit", 0, 0, cmd_all_quit},
    {"all save", 0, 0, cmd_all_save},
    {"n", 0, 0, cmd_n},
    {"N", 0, 0, cmd_n},
    {"name", 0, 0, cmd_n},
    {"rename", 0, 0, cmd_rename},
    {"insert", 0, 0, cmd_insert},
    {"last edit", 0, 0, cmd_last_edit},
    {"exist", 0, 0, cmd_exist},
    {"recent file", 0, 0, cmd_recent_file},
    {"prev file", 0, 0, cmd_prev_file},
    {"copy", 0, 0, cmd_copy},
    {"move", 0, 0, cmd_copy},
    {"big5togb", 0, 0, cmd_big5togb},
    {"gbtobig5", 0, 0, cmd_gbtobig5},
    {"getcode", 0, 0, cmd_getcode},
    {"contexthelp", 0, 0, cmd_contexthelp},
    {"dump", 0, 0, cmd_dump},
};

}  // namespace

// The span refers to the static table, so it stays valid for the whole run and owns nothing.
std::span<const CommandEntry> links_command_rows() { return rows; }
