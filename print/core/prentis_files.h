#pragma once
// The small files and values through which the print program keeps its
// settings and reports to its caller: prentis.ini, the status INI, the debug
// log and the fax driver's registry values.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "run_options.h"

namespace prentis {

inline constexpr std::string_view kPrentisIni = "prentis.ini";
inline constexpr std::string_view kFaxPrinterName = "QxFax Driver";
// /Debug without a name logs to this file in the settings folder.
inline constexpr std::string_view kDebugLogName = "prentis_debug.log";

// Profile keys outside the font map and the printer section.
// The most copies one print makes: CUPS's own limit. A document or a
// command line asking more gets this many; [PRINT] MaxCopies of prentis.ini
// may set a lower limit.
constexpr int kMaxCopies = 9999;
// Spool mode prints at most this many copies of a file before the files
// queued after it get their turn.
constexpr int kSpoolCopiesPerRun = 100;

struct ProfileSettings {
  std::string editor_program = "NOTEPAD.EXE";
  std::string init_codes;  // [ET] INIT, at most 100 bytes
  int preview_pages = 2;
  int max_copies = kMaxCopies;  // [PRINT] MaxCopies, 1 to kMaxCopies
};
ProfileSettings load_profile_settings(std::string_view ini = kPrentisIni);

// The command line that opens a document for editing with the editor
// program of [Editor] Program: that program with the document after its
// words; for the default (NOTEPAD.EXE, which no Linux system has, or an
// empty value) the suite's editor installed beside this program, else
// $VISUAL or $EDITOR in a terminal, else the desktop's program for the
// file. Its argv is empty when none of them can be found; tried then says
// what was looked for and why each could not be used, one a line (UTF-8).
struct EditCommand {
  std::vector<std::string> argv;
  std::string tried;
};
EditCommand edit_source_command(std::string_view program, const std::string& document);
// Writes each setting this run changed from as_read (what it read at
// start), and each the file lacks; a setting another program wrote there
// meanwhile, that this run did not change, stays as that program wrote it.
bool save_profile_settings(const ProfileSettings& s, const ProfileSettings& as_read,
                           std::string_view ini = kPrentisIni);

// Writes section "System" of the status INI: Status and PrintFile. Does
// nothing when no status INI was named.
// A run that was done with warnings (characters no face has, faces drawn
// with another) says them in key Warning beside Status=OK; a run without
// any has no Warning key. False when it cannot be written, why then
// naming the file and the reason.
bool write_status_ini(const RunOptions& o, std::string_view status, std::string_view warning = {},
                      std::string* why = nullptr);

// Page-count mode's result: [DOC] pagecount of prentis.ini.
bool write_page_count(int pages, std::string_view ini = kPrentisIni);
// Why the last write of a profile file (ini) failed: its path and the
// reason.
std::string profile_write_failure(std::string_view ini);

enum class LogFound { Check, Missing };
// Appends one line for a document to the debug log (when one is named).
// The log is a name the user gave, in a folder others may write perhaps:
// it is never written through a link another user made there, nor into a
// file of another user's there (or a second name of a file, a hard link),
// nor a device or FIFO; a new log is the user's alone (0600). A log that
// cannot be written is said on stderr, once a run; false then.
bool write_debug_log(const RunOptions& o, std::string_view path, LogFound found);
// Appends text to the file as the debug log is appended to; false with why
// naming the file and the reason.
bool append_to_log_file(const std::filesystem::path& log, std::string_view text, std::string& why);

// The fax driver's values under HKEY_CURRENT_USER "Software\QxFax32\DrvSetting".
bool write_fax_settings(const RunOptions& o);

}  // namespace prentis

namespace prentis {
// Deletes an input file of the run (/Del), but only a regular file inside
// the private temp folder: the caller's copies live there, and a list must
// not be able to name any other file for deletion. False when refused or
// when deleting fails.
bool delete_run_input(std::string_view path);
}  // namespace prentis
