/*
 * Publishes the phonetic module's command table, which binds phon to cmd_phon.
 */
#include "editor/phonetic/command_rows.h"

#include "editor/phonetic/phonetic.h"

namespace {

const CommandEntry rows[] = {
    {"phon", 0, 0, cmd_phon},
};

}  // namespace

std::span<const CommandEntry> phonetic_command_rows() { return rows; }
