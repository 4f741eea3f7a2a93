/*
 * Maps command names to the sound handlers, play and playnext sharing one; the returned span views
 * a static array.
 */
#include "editor/sound/command_rows.h"

#include "editor/sound/sound_commands.h"

namespace {

const CommandEntry rows[] = {
    {"playwav", 0, 0, cmd_playwav},
    {"playnext", 0, 0, cmd_playnext},
    {"play", 0, 0, cmd_playnext},
    {"sound", 0, 0, cmd_sound},
    {"mdelay", 0, 0, cmd_mdelay},
};

}  // namespace

std::span<const CommandEntry> sound_command_rows() { return rows; }
