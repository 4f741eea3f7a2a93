#pragma once
// Start-up and exit of the print program, without its windows: the command
// line, the profile, the printer, the run mode, and the reports to the
// caller. The program's application object drives it with a host that
// supplies message boxes and the document reader.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "font_table.h"
#include "prentis_files.h"
#include "printer_settings.h"
#include "run_options.h"

namespace prentis {

enum class RunMode { Interactive, PrintNow, PdfExport, PageCount, Spool };

class PrentisRun;
class CPrentisDoc;
class ReaderHost;
struct PictureCheck;

class StartupHost {
 public:
  virtual ~StartupHost() = default;
  // A message the user must see; never called in unattended runs.
  virtual void message_box(const std::string& text, const std::string& caption) = 0;
  // Opens the run's document (reads it and does the run's hand-offs);
  // failures are appended to run.error_text.
  virtual bool open_document(PrentisRun& run) = 0;
};

struct StartupResult {
  RunMode mode = RunMode::Interactive;
  bool succeeded = false;
  bool close_now = false;  // the main frame is asked to close
};

class PrentisRun {
 public:
  PrentisRun(PrinterSource& printers, std::string ini = std::string(kPrentisIni));

  StartupResult init_instance(const std::vector<std::string>& words, StartupHost& host);
  // Writes what the run changed of the profile's own sections and the font
  // map (and what the file lacks); removes the
  // document the command line handed over with /Del.
  void exit_instance();

  RunMode mode() const;
  // Unattended runs report on stderr and through the status INI and never
  // block: a run with a status INI, spool mode, a print, and the PDF
  // export and page count that a caller starts and waits for, whether or
  // not it named a status INI, and any run whose windows nobody can see
  // (nobody would be there to close a message box).
  bool unattended() const { return unattended_ || !can_show_boxes; }
  // Whether a box of this run can be seen (a display, not drawn offscreen).
  bool can_show_boxes = true;
  // The control codes put in front of each document's first line.
  std::string default_codes() const;
  // A document of this run, not yet read: it prints on the run's printer
  // with its options and default codes, and leaves its errors in
  // error_text.
  std::unique_ptr<CPrentisDoc> new_document(ReaderHost& host);

  RunOptions options;
  std::string error_text;
  // What a print or export did other than asked, though it was done
  // (" ==> warning: ..."): said on stderr and in the status INI.
  std::string warning_text;
  void add_warning(const std::string& warning);
  ProfileSettings profile;
  PrinterSettings printer;
  std::string ini;

 private:
  void report(StartupHost& host, const std::string& text, const std::string& caption);
  // What the command line asked, taken before start-up clears print_now.
  bool unattended_ = false;
  std::string handed_document_;  // removed at exit (/Del outside list mode)
  std::optional<std::string> unreachable_service_;  // where the print service did not answer
  bool no_default_printer_ = false;                  // printers, but none the default
  // The settings and font map as start-up read them: at exit only what
  // this run changed is written over what other programs wrote meanwhile.
  ProfileSettings profile_as_read_;
  FontTable font_table_as_read_;
};

// The user-visible messages of start-up.
std::string no_printer_message(bool english);
// Printers, but none the default: nothing is printed on one not chosen.
std::string no_default_printer_message(bool english);
// The print service that lists the printers did not answer at where.
std::string unreachable_service_message(bool english, const std::string& where);

// Writes "prentis:" and text (UTF-8) as one line to stderr, in the
// character set of the user's terminal.
void report_to_terminal(const std::string& text);

// Writes the status INI (/I=) as write_status_ini does; one that cannot be
// written is said on stderr, naming it and why (false then): the caller
// that waits for it would find nothing, or an old result.
bool report_status(const RunOptions& o, std::string_view status, std::string_view warning = {});

// Says on stderr that a picture a document names cannot be drawn.
void report_picture_problem(const std::string& file, const PictureCheck& check);

}  // namespace prentis
