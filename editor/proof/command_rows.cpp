/*
 * Ties the proofreading command names to the functions that run them and lends the table out as a
 * span, which stays valid because the table is static.
 */
#include "editor/proof/command_rows.h"

#include "editor/proof/proof_commands.h"
#include "editor/proof/speller_binding.h"

namespace {

const CommandEntry rows[] = {
    {"proof.toggle", 0, 0, cmd_proof_toggle},
    {"proof.addword", 0, 0, cmd_proof_addword},
    {"proof.setup", 0, 0, cmd_proof_setup},
    {"proof.nextstop", 0, 0, cmd_proof_nextstop},
    {"proof.sugestmenu", 0, 0, cmd_proof_sugestmenu},
    {"proof.addsugest", 0, 0, cmd_proof_addsugest},
};

}  // namespace

std::span<const CommandEntry> proof_command_rows() { return rows; }
