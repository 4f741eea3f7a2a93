/*
 * Ties the phrase command names to their handlers and hands out the table; two names share
 * cmd_phrasedialog.
 */
#include "editor/phrase/command_rows.h"

#include "editor/phrase/phrase.h"

namespace {

const CommandEntry rows[] = {
    {"phrasedialog", 0, 0, cmd_phrasedialog},
    {"getphrase", 0, 0, cmd_getphrase},
    {"phrase", 0, 0, cmd_phrasedialog},
    {"phrases", 0, 0, cmd_phrases},
};

}  // namespace

std::span<const CommandEntry> phrase_command_rows() { return rows; }
