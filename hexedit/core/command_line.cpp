/*
 * Sorts the arguments in one pass into flags, the file name and ignored words.
 */
#include "core/command_line.h"

namespace octrune {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  for (const auto& arg : args) {
    const bool switch_shape = arg.size() == 2 && (arg[0] == '-' || arg[0] == '/');
    // Zero matches no letter, so a longer word such as "-rc" is taken as a file name, or ignored
    // once one is set.
    const char c = switch_shape ? arg[1] : 0;
    if (c == 'r') {
      cl.read_only = true;
    } else if (c == 'c') {
      cl.big5 = true;
    } else if (c == 'p') {
      cl.print = true;
    } else if (c == 'w') {
      cl.close_when_done = true;
    } else if ((switch_shape && arg[0] == '-') || cl.has_file) {
      cl.ignored.push_back(arg);
    } else {
      cl.file = arg;
      cl.has_file = true;
    }
  }
  return cl;
}

}  // namespace octrune
