#pragma once
// The settings of one run of the print program, from its command line.
#include <string>
#include <vector>

namespace prentis {

constexpr int kLastPageDefault = 65535;

struct RunOptions {
  std::string document_path;
  bool list_mode = false;  // the path names a list of files ("@")
  bool print_now = false;

  int first_page = 1;
  int last_page = kLastPageDefault;
  bool page_base_set = false;  // PAGE fields count from page_base
  int page_base = 1;

  bool delete_after = false;  // /Del
  int preview_start_page = 0;  // /G; 0 = first page
  int copies = 1;
  bool copies_set = false;
  // Spool mode prints a file's copies in runs: those printed by earlier
  // runs (and after a run, by it too), and those left after it.
  int spool_copies_done = 0;
  int spool_copies_left = 0;
  char default_font_letter = 'M';

  std::string display_name;  // /FN

  bool use_saved_printer = false;  // /Z
  bool printer_by_name = false;    // /ZN= or /XN=
  std::string printer_name;
  std::string fax_number;

  bool pdf_export = false;
  std::string pdf_file;

  bool spool_switch = false;
  bool spool_mode = false;
  std::string spool_folder;  // always ends with "/"
  std::string queue_list_file;
  bool spool_delete_only = false;  // /NT
  bool spool_sort_by_name = false;  // /NFT

  bool page_count_mode = false;  // /Getpage
  bool table_continuation = false;  // /T
  bool line_height_from_codes = false;  // /A
  bool minimised_status = false;  // /M
  bool english = false;  // /E

  int orientation = -1;  // 1 portrait, 2 landscape
  int paper = -1;        // paper number
  int paper_length = 0;  // tenths of a millimetre
  int paper_width = 0;

  std::string bin_name;  // /SOURCE=
  std::string extra_codes;  // /~
  bool codes_given = false;
  std::string user_char_file;  // /U=
  std::string status_ini;  // /I=
  std::string qxdll_x, qxdll_u, qxdll_p;
  bool qxdll_run = false;

  bool debug = false;
  std::string debug_log;  // empty: no log
};

struct ParseResult {
  bool document_ok = true;  // false: the named document does not exist
  std::string missing_name;  // what the "not found" message names
  // Switches whose letter none of the program's switches begins with
  // ("/Q"): they change nothing, and the run says so on its error stream.
  std::vector<std::string> ignored;
};

// The words of the command line (argv without the program). The first word
// is the document path unless it is one of the program's switches (a word
// beginning with "/" is a path otherwise); the rest are switches.
ParseResult parse_print_command_line(const std::vector<std::string>& words, RunOptions& options);


}  // namespace prentis
