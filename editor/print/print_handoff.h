#pragma once
// Printing and previewing through the print program: [printdialog],
// [print], [preview], [printmark], [previewmark]. The editor writes a
// temporary copy of what is to be printed with the page-format header in
// front, and starts the print program on it with an argument vector.
#include <string>
#include <vector>

#include "editor/print/printer_list.h"
#include "platform/process.h"

constexpr int PRINT_FILE_LIMIT = 128;

// What the print dialog QX_PRINT_DIALOG shows and holds between commands.
struct PrintDialogState {
  bool created = false;
  std::vector<std::string> printers;  // entry texts (list 1104)
  int printer = -1;                   // the chosen one
  DefaultPrinter default_printer;
  std::vector<std::string> files;     // listed files, sorted; none: the current document
  std::string copies = "1";
  enum Range { ALL, PAGES, MARKED } range = ALL;
  std::string from_page, to_page;
  std::vector<std::string> settings;  // the setting names (list 1084)
  bool quit_after_print = false;
};
extern PrintDialogState print_dialog;

// Start state (engine start): the dialog is made anew by the next command.
void reset_print_handoff();

// The window of the print dialog; without one [printdialog] only prepares
// its state.
extern void (*show_print_dialog)();
// How the print program is started; tests install a recorder.
extern platform::ProcessResult (*start_print_program)(const std::vector<std::string>& argv);

int cmd_printdialog(const char* text, int length);

// Prepares the copies and starts the print program (print, or preview):
// true when it was started; false with error_number set or a box shown.
bool send_to_print_program(bool print);
// Closes the current document when [... /QUIT] asked for it.
void quit_after_print();
// Whether a print program this editor started is still running (it may
// still be reading its copy).
bool print_program_running();
// A print that could not start (no printer, no print service, a listed
// file missing) or whose print program ended with an error is noted in
// the run's outcome. A run with nobody to ask waits for each print program
// it starts; the window hears of each end here, from its idle work: a
// failure in a box, a warning of the print program on the message line.
void check_finished_prints();

// The dialog's commands, for the window.
// A setting chosen in the list: it becomes current, its printer is chosen.
void choose_print_setting(const std::string& name);
// The printer of the current setting chosen in the list; true when the
// setting names one.
bool choose_setting_printer();
// "新增" (rename false) or "改名" (rename true) with the typed name: false
// when refused (a box said why).
bool add_print_setting(const std::string& name, bool rename);
// "刪除": asks, then removes the current setting.
bool delete_print_setting();
// "列印(&P)" and "預視(&W)": the setting is remembered, the print runs and
// the chosen printer is stored in the setting.
bool run_print_dialog(bool print);
// The printer entry texts and the default's place, for list sources
// PRINTER of the user dialogs.
std::vector<std::string> fill_printer_list(int& selected);
