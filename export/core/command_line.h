#pragma once
// The exporter's command line:
//   dabrix [input] [/C] [/O='output'] [/R] [/S='query'] [/T]
// The input is the text before the first switch. On this system paths hold
// "/", so a word is a switch only when it is "/" and a word of letters whose
// first is C, O, R, S or T (either case; only the first letter counts, so
// /Comma is /C), followed by a blank, "=" or the end; any other word is text. A quoted value ends at a "'" that is followed by the end of the
// line or by the next switch, so a value may hold "/", blanks and quotes.
#include <string>
#include <string_view>
#include <vector>

namespace dabrix {

// The settings of one run (the application object's), all empty or off at
// construction.
struct DabrixSettings {
  std::string query;             // /S
  bool field_name_line = false;  // /R
  bool table_list_mode = false;  // /T
  bool comma = false;            // /C
  std::string input_path;        // text before the first switch
  std::string output_path;       // /O
  bool batch = false;            // /O given: unattended, close when done
};

DabrixSettings ParseDabrixCommandLine(std::string_view line);

// The command line as one text: the arguments after the program name
// joined with single blanks.
std::string join_arguments(const std::vector<std::string>& args);

// Blanks (space and TAB) removed from the end.
std::string_view TrimTrailingBlanks(std::string_view s);

}  // namespace dabrix
