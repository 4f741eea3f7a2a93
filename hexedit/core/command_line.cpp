#include "core/command_line.h"

namespace octrune {

namespace {

char switch_letter(const std::string& arg) {
  if (arg.size() == 2 && (arg[0] == '-' || arg[0] == '/')) return arg[1];
  return 0;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  if (args.empty()) return cl;
  cl.file = args[0];
  cl.has_file = true;
  for (const auto& arg : args) {
    char c = switch_letter(arg);
    if (c == 'w') cl.close_when_done = true;
    if (args.size() < 2) continue;
    if (c == 'r') cl.read_only = true;
    if (c == 'c') cl.big5 = true;
    if (c == 'p') cl.print = true;
  }
  return cl;
}

}  // namespace octrune
