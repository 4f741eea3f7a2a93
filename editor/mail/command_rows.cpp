/*
 * Lists the four mail command words with their handlers; cmd_mail serves three and tells them
 * apart by keyword.
 */
#include "editor/mail/command_rows.h"

#include "editor/mail/mail_commands.h"

namespace {

const CommandEntry rows[] = {
    {"mail", 0, 0, cmd_mail},
    {"maildoc", 0, 0, cmd_mail},
    {"mailnew", 0, 0, cmd_mail},
    {"readmail", 0, 0, cmd_readmail},
};

}  // namespace

std::span<const CommandEntry> mail_command_rows() { return rows; }
