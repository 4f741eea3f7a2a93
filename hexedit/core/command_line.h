#pragma once
// The program's command line: a file name and switches, in any order. A
// switch is "-" or "/" followed by exactly one letter, compared
// case-sensitively: r, c, p or w.
#include <string>
#include <vector>

namespace octrune {

struct CommandLine {
  std::string file;           // the first argument that is no switch
  bool has_file = false;
  bool read_only = false;     // r
  bool big5 = false;          // c
  bool print = false;         // p
  bool close_when_done = false;  // w: no window, end after the others
  // Words that do nothing, for a warning: "-" and a letter that is none of
  // the switches (as "-P"), and names after the file.
  std::vector<std::string> ignored;
};

// args without the program name. A "/" and a letter that is not a switch
// is a path (a file at the top of the tree); "-" and such a letter is
// ignored.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace octrune
