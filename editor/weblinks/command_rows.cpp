/*
 * Ties the command names gotourl and urllist to their handlers and hands the table out as a span.
 */
#include "editor/weblinks/command_rows.h"

#include "editor/weblinks/favourites.h"
#include "editor/weblinks/link_follow.h"

namespace {

const CommandEntry rows[] = {
    {"gotourl", 0, 0, cmd_gotourl},
    {"urllist", 0, 0, cmd_urllist},
};

}  // namespace

std::span<const CommandEntry> weblinks_command_rows() { return rows; }
