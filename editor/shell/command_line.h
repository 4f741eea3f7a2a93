#pragma once
// The editor's command line: file names and the switches /B, /D=[...],
// /P=, /U= and /X=. One parser serves the window start, the batch start
// (/B) and the hand-over from a second start.
//
// Program arguments arrive as separate words and stay separate: a word is
// a switch only when the word itself begins with one ("/B", "/P=x"), and
// every other word is one file name, opened as it stands whatever it holds
// (blanks, quotes, brackets, a "/D=" inside a folder's name). "--" ends the
// switches: every later word is a file name. A second start hands its words
// over as a list, so the running editor parses the same words.
//
// A text command line (one text, as a desktop's command line or a /D=
// word's own text is) keeps the old rules: a text with no '/' at all is one
// file name (blanks included); otherwise names are split at blanks unless
// quoted, and a name that ends with a double quote is cut at its last one.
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
// The same for program arguments, one word each. A /D= word is command
// text by nature and is read by the text rules; the value of /P=, /U= and
// /X= is the rest of its word (one pair of enclosing quotes dropped); a
// file-name word is taken whole, converted to the engine's Big5 when it
// converts back unchanged. Names are not cut: a cut name is another file.
// On a wrong switch, wrong (when given) receives its word.
bool parse_program_arguments(const std::vector<std::string>& words, StartupArguments& args,
                             std::string* wrong = nullptr);
// True for a program argument shaped like a switch ("/B", "/x=..."), right
// or wrong: "/" at the start of the word, one letter, then "=" or the end.
bool is_switch_word(const std::string& word);
// The words a second start hands over: the same words, each file name made
// absolute against the current folder (the running editor's folder is
// another), switches and "--" as they are.
std::vector<std::string> handover_words(const std::vector<std::string>& words);
