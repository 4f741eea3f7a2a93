#pragma once
// Starting and stopping the engine without a window, and running a macro
// text against a set of files: the ground that tests and batch runs stand on.
#include <string>
#include <vector>

// Initialises the text store, the command table, the system variables, the
// line buffer and the message file. 0, or -1 when page memory cannot be had.
// The message file is optional here: without it messages read as empty.
int init_engine(char language = 'E');
// Set by init_engine when the message file could not be read.
extern bool message_file_missing;
// Frees documents, variables, macros and the text store.
void shutdown_engine();
// shutdown_engine and init_engine in one, for a process that runs one
// session after another (the fuzz targets): the engine starts as fresh as
// the first time, but the page pool's memory block and frame table are kept.
int restart_engine(char language = 'E');

struct HeadlessRun {
  std::vector<std::string> files;  // opened in order with [e] before the macro
  std::string macro;               // macro text (Big5)
};

struct HeadlessResult {
  int error_number = 0;            // the macro's error, else the first file's that could not be opened
  std::string error_text;          // what that error says (Big5)
  std::string report;              // documents, position and variables as text
  std::vector<std::string> unopened;  // each file that could not be opened, named with the reason (Big5)
};

// Opens the files (a file that cannot be opened is named in unopened, and
// the rest are opened), runs the macro like one key and reports.
HeadlessResult run_headless(const HeadlessRun& run);
// The state of the engine as text: every document of the ring with its
// lines, the current position, and the user variables.
std::string engine_report();
