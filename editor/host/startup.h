#pragma once
// Start-up without a window: the command line (/B, /D=, /P=, /U= and the
// file names), the profile macro file and its autoexec, the named files,
// and the key loop that runs until a macro quits the editor.
#include <string>
#include <vector>

struct StartupArguments {
  bool batch = false;
  std::string startup_command;              // the bracket command of /D=
  std::string macro_file_name = "SCRIVANE.PRO";
  bool macro_file_given = false;
  std::string user_profile = "NULL";
  std::vector<std::string> file_names;      // at most 10
};

// Parses a command line; false ("Argument Error") for a wrong switch.
bool parse_command_line(const std::string& text, StartupArguments& args);
// Joins program arguments into one command line, quoting names with blanks.
std::string join_command_line(int argc, char** argv);
// Loads the macro file, opens the files (or NONAME), runs the /D= command
// and [autoexec]: 1, or 0 when a start-up macro failed.
int open_startup_files(const StartupArguments& args);
// Handles keys until the editor is quit; false when input ran out first.
bool run_key_loop();
