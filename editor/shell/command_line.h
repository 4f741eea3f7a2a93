#pragma once
// The editor's command line: file names and the switches /B, /D=[...],
// /P=, /U= and /X=. One parser serves the window start, the batch start
// (/B) and the hand-over from a second start, whose command line arrives as
// one text and is parsed the same way (never run as macro text).
//
// A text command line keeps the old rules: a text with no '/' at all is one
// file name (blanks included). Program arguments arrive as separate words;
// they are joined, each name with blanks in quotes, and scanned without that
// rule, so "a.txt b.txt" given as two words opens two files.
//
// A '/' that begins a word opens a switch only when one letter follows and
// then '=' or the end of the word ("/B", "/P=x"); the letter must be one of
// B D P U X in capitals, otherwise the line is wrong ("Argument Error").
// Every other word that begins with '/' is an absolute path.
#include <string>
#include <vector>

constexpr int MAX_STARTUP_FILES = 10;
constexpr std::size_t MAX_STARTUP_NAME = 259;

struct StartupArguments {
  std::vector<std::string> file_names;  // at most MAX_STARTUP_FILES
  int skipped_file_count = 0;           // names beyond the tenth, not stored
  bool batch_mode = false;              // /B; never cleared once set
  std::string startup_command;          // "[...]" of /D=, empty when none
  std::string macro_file_name = "SCRIVANE.PRO";
  bool macro_file_given = false;        // /P= was given
  std::string user_profile = "NULL";    // /U=, %UserProfile
  std::string xml_file_name;            // /X=
};

// Parses a command line text into args (file names, /D= command and the
// user profile start empty at every parse; the macro file name and /B
// stay). False for a wrong switch: the caller shows "Argument Error".
bool parse_command_line(const std::string& text, StartupArguments& args);
// The same for program arguments, one word each.
bool parse_program_arguments(const std::vector<std::string>& words, StartupArguments& args);
// Joins words into one command line text that parses back into the same
// names: a name with blanks (or beginning with a quote) is quoted.
std::string join_arguments(const std::vector<std::string>& words);
// True for a word shaped like a switch ("/B", "/x=..."), right or wrong.
bool is_switch_word(const std::string& word);
