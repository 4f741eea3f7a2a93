/*
 * Offers the command dabrixdialog as a span over a constant, permanently living array.
 */
#include "editor/dbimport/command_rows.h"

#include "editor/dbimport/dabrix_link.h"

namespace {

const CommandEntry rows[] = {
    {"dabrixdialog", 0, 0, cmd_dabrixdialog},
};

}  // namespace

std::span<const CommandEntry> dbimport_command_rows() { return rows; }
