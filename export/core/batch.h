#pragma once
// The unattended run the editor starts: open, write, close, with an exit
// code and messages on a stream instead of message boxes.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "export/core/command_line.h"

namespace dabrix {

// Exit codes of a batch run.
enum BatchExit : int {
  kExitDone = 0,          // the output file was written
  kExitSourceFailed = 1,  // the source, the table or the query could not be read
  kExitOutputFailed = 2,  // the output file could not be written
  kExitUsage = 3,         // no source named
};

int run_batch(const DabrixSettings& settings, std::ostream& messages);

// /T without /O: the table names of the source, one a line in UTF-8, on
// out. Nothing here needs a window, so neither does the listing; the exit
// codes are those of a batch run.
int run_table_list(const DabrixSettings& settings, std::ostream& out, std::ostream& messages);

// Every run that needs no window, from the program's words: the usage
// (--help, or words that are not the program's), a batch run (/O) and the
// table list on out (/T alone). Its exit code, or nullopt when the run
// opens the window.
std::optional<int> run_without_window(const std::vector<std::string>& args, std::ostream& out,
                                      std::ostream& messages);

}  // namespace dabrix
