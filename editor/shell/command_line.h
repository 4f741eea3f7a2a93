#pragma once
// The editor's command line: file names and the switches /B, /D=[...],
// /P=, /U= and /X=. A second start hands its command line over as this
// same text, and it is parsed the same way (never run as macro text).
// Program arguments arrive one by one and are joined with names that hold
// blanks in quotes, so every word is one name; a word beginning with '/' is
// a switch only in the switch forms, otherwise an absolute path.
#include <string>
#include <vector>

struct StartupCommandLine {
  std::vector<std::string> files;  // at most 10
  bool batch_mode = false;
  std::string startup_command;     // "[...]" of /D=, empty when none
  std::string macro_file_name;     // /P=, empty when not given
  std::string user_profile = "NULL";
  std::string xml_file_name;
  bool ok = true;                  // false: "Argument Error"
};

constexpr int MAX_STARTUP_FILES = 10;
constexpr std::size_t MAX_STARTUP_NAME = 259;

StartupCommandLine parse_command_line(const std::string& text);
// Joins program arguments into one command line, quoting those with blanks.
std::string join_arguments(const std::vector<std::string>& arguments);
