#pragma once
// The program's command line: a file name first, then switches, each "-" or
// "/" followed by exactly one letter (compared case-sensitively).
#include <string>
#include <vector>

namespace octrune {

struct CommandLine {
  std::string file;           // the first argument, when there is one
  bool has_file = false;
  bool read_only = false;     // r
  bool big5 = false;          // c
  bool print = false;         // p
  bool close_when_done = false;  // w: no window, end after the others
};

// args without the program name. With a single argument it is only a file
// name (but a lone "w" still hides the window and ends the run); with more,
// the first is the file name and every argument may also be a switch.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace octrune
