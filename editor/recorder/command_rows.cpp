/*
 * Ties the recorder's command names to the functions that run them, some names sharing a handler,
 * and hands the table out as a span.
 */
#include "editor/recorder/command_rows.h"

#include "editor/recorder/keystroke_recorder.h"
#include "editor/recorder/query_commands.h"
#include "editor/recorder/stepping.h"

namespace {

const CommandEntry rows[] = {
    {"?", 0, 0, cmd_query},
    {"repeat key", 0, 0, cmd_repeat_key},
    {"demo slow", 0, 0, cmd_demo_slow},
    {"demo fast", 0, 0, cmd_demo_slow},
    {"demo step", 0, 0, cmd_demo_slow},
    {"demo end", 0, 0, cmd_demo_end},
    {"enddemo", 0, 0, cmd_demo_end},
    {"debug", 0, 0, cmd_debug},
    {"enddebug", 0, 0, cmd_debug},
    {"record", 0, 0, cmd_record},
    {"playback", 0, 0, cmd_playback},
};

}  // namespace

// The span points into the static table, so it stays valid after the call without a copy.
std::span<const CommandEntry> recorder_command_rows() { return rows; }
