#include "prentis_startup.h"

#include <iostream>

#include "code_state.h"
#include "platform/terminal_text.h"
#include "document_fonts.h"
#include "font_table.h"
#include "print_document.h"
#include "qxdll.h"
#include "spool_cycle.h"
#include "user_chars.h"

namespace prentis {

std::string no_printer_message(bool english) {
  return english ? "No printer, or printer name error！" : "沒有印表機，或是印表機名稱錯誤！";
}

std::string no_default_printer_message(bool english) {
  return english ? "No default printer." : "沒有預設的印表機";
}

std::string unreachable_service_message(bool english, const std::string& where) {
  return english ? "The print service (CUPS at " + where + ") cannot be reached."
                 : "無法連上列印服務（CUPS，" + where + "）！";
}

void report_to_terminal(const std::string& text) {
  std::cerr << "prentis:" << platform::terminal_text(text, platform::Codepage::Utf8) << "\n";
}

bool report_status(const RunOptions& o, std::string_view status, std::string_view warning) {
  std::string why;
  if (o.status_ini.empty() || write_status_ini(o, status, warning, &why)) return true;
  report_to_terminal(" ==> the status file cannot be written: " + why);
  return false;
}

namespace {

// The error text (" ==> first ==> second") as lines for a message box.
std::string error_lines(const std::string& text) {
  const std::string arrow = " ==> ";
  std::string lines;
  std::size_t from = text.rfind(arrow, 0) == 0 ? arrow.size() : 0;
  for (std::size_t at; (at = text.find(arrow, from)) != std::string::npos; from = at + arrow.size())
    lines.append(text, from, at - from).push_back('\n');
  return lines.append(text, from);
}

}  // namespace

void report_picture_problem(const std::string& file, const PictureCheck& check) {
  report_to_terminal(" ==> picture <" + file + ">: " + check.problem);
}

PrentisRun::PrentisRun(PrinterSource& printers, std::string ini_file)
    : printer(printers, error_text, ini_file), ini(std::move(ini_file)) {}

RunMode PrentisRun::mode() const {
  if (options.spool_mode) return RunMode::Spool;
  if (options.page_count_mode) return RunMode::PageCount;
  if (options.pdf_export) return RunMode::PdfExport;
  if (options.print_now) return RunMode::PrintNow;
  return RunMode::Interactive;
}

std::string PrentisRun::default_codes() const {
  return options.codes_given ? options.extra_codes : profile.init_codes;
}

std::unique_ptr<CPrentisDoc> PrentisRun::new_document(ReaderHost& host) {
  auto doc = std::make_unique<CPrentisDoc>(&printer, &options);
  doc->error_text = &error_text;
  doc->default_codes = default_codes();
  doc->host = &host;
  return doc;
}

void PrentisRun::add_warning(const std::string& warning) {
  if (warning.empty() || warning_text.find(warning) != std::string::npos) return;
  warning_text += warning;
  // Said at once: a print in spool mode, or a preview's, has no end of run.
  report_to_terminal(warning);
}

void PrentisRun::report(StartupHost& host, const std::string& text, const std::string& caption) {
  if (unattended()) {
    report_to_terminal(" " + text);
    return;
  }
  host.message_box(text, caption);
}

StartupResult PrentisRun::init_instance(const std::vector<std::string>& words, StartupHost& host) {
  StartupResult result;
  options = RunOptions{};
  warning_text.clear();
  const ParseResult parsed = parse_print_command_line(words, options);
  for (const std::string& word : parsed.ignored) report_to_terminal(" " + word + " is no switch of prentis; ignored");
  unattended_ = !options.status_ini.empty() || options.spool_mode || options.pdf_export ||
                options.page_count_mode || options.print_now;
  // A single document handed over to be deleted (/Del) goes when the run
  // ends, whatever it came to: a preview reads it again after a setup change.
  handed_document_ = options.delete_after && !options.list_mode && parsed.document_ok ? options.document_path : "";
  if (!parsed.document_ok) {
    if (options.debug_log.empty() && !unattended())
      host.message_box("<" + parsed.missing_name + "> not found!", "Prentis");
  } else if (options.qxdll_run) {
    const QxdllOutcome q = run_qxdll(options);
    if (q.wait_failed) report(host, "WaitForSingleObject() 執行失敗", "Quillar");
  }
  set_startup_font_letter(static_cast<std::uint8_t>(options.default_font_letter));
  free_user_chars();
  std::string unread;
  if (!options.user_char_file.empty() && !load_user_chars(options.user_char_file, &unread))
    add_warning(" ==> warning: the user font cannot be read (" + unread +
                "): user-defined characters are drawn as blank boxes");
  profile = load_profile_settings(ini);
  profile_as_read_ = profile;

  // The printer: the default one, then the saved one or one by name, with
  // the command line's orientation and paper.
  const PaperOverride ov{options.orientation, options.paper, options.paper_length,
                         options.paper_width};
  printer.load_default_printer();
  if (options.use_saved_printer) printer.restore_printer_settings(ov);
  else if (options.printer_by_name) printer.select_printer_by_name(options.printer_name, ov);
  else printer.apply_paper_override(ov);
  if (printer.has_settings()) printer.measure_printer();
  if (!options.bin_name.empty()) printer.select_bin_by_name(options.bin_name);
  load_font_table(font_table(), ini);
  font_table_as_read_ = font_table();

  result.mode = mode();
  // Printing needs a printer; layout, preview and PDF export do not.
  const bool prints = result.mode == RunMode::PrintNow || result.mode == RunMode::Spool;
  if (prints && printer.has_settings() && !printer.has_printer()) {
    // No printer listed, because the service that lists them never
    // answered, or printers but none the default: nothing is printed.
    unreachable_service_ = printer.unreachable_service();
    no_default_printer_ = !unreachable_service_ && !printer.printer_names().empty();
    error_text += " ==> " + printer.missing_printer_reason();
    printer.drop_settings();
  }

  bool failed = false;
  bool printer_failed = false;
  if (!options.document_path.empty() && printer.has_settings()) {
    if (!parsed.document_ok) {
      // The reader logs each document it opens; a missing one never gets there.
      error_text += " ==> <" + options.document_path + "> not found!";
      write_debug_log(options, options.document_path, LogFound::Missing);
    } else {
      host.open_document(*this);
    }
    if (!error_text.empty()) {
      failed = true;
      // A printer the document picks that cannot be opened drops the
      // settings itself; any other failure is the document's or the export's.
      printer_failed = !printer.has_settings();
      printer.drop_settings();
    }
  }
  // Spooling prints and deletes what it finds in its folder as the user's,
  // and rewrites its queue list every 5 s: both folders must be the user's
  // own, or the run is refused, naming the folder.
  if (!failed && result.mode == RunMode::Spool && printer.has_settings()) {
    platform::HeldFolder spool, list;
    std::string why;
    if (!open_spool_folders(options, spool, list, why)) {
      error_text += " ==> " + why;
      failed = true;
      printer.drop_settings();
    }
  }
  // An export or a page count with no document made nothing its caller
  // waits for: that is a failure, not a finished run.
  const bool nothing_to_do = options.document_path.empty() && printer.has_settings() &&
                             (result.mode == RunMode::PdfExport || result.mode == RunMode::PageCount);
  if (nothing_to_do) {
    error_text += " ==> no document named";
    failed = true;
    printer.drop_settings();
  }
  if (!failed && result.mode != RunMode::Interactive && result.mode != RunMode::Spool) {
    options.print_now = false;
    result.close_now = true;
  }
  if (!printer.has_settings()) {
    if (!options.status_ini.empty()) {
      report_status(options, error_text);
    } else if (parsed.document_ok && !nothing_to_do) {
      // The no-printer message only where the printer is the trouble: a
      // document or an export that failed for a reason of its own says that
      // reason (unattended runs have it on stderr already).
      if (!failed || printer_failed)
        report(host,
               unreachable_service_ ? unreachable_service_message(options.english, *unreachable_service_)
               : no_default_printer_ ? no_default_printer_message(options.english)
                                     : no_printer_message(options.english),
               "Prentis");
      else if (!unattended()) host.message_box(error_lines(error_text), "Prentis");
    }
    result.close_now = true;
    result.succeeded = false;
    return result;
  }
  // A caller that named a status file reads the run's result there: a
  // run whose "OK" cannot be written there did not end well for it.
  result.succeeded = report_status(options, "OK", warning_text);
  if (!result.succeeded) result.close_now = true;
  return result;
}

void PrentisRun::exit_instance() {
  if (!handed_document_.empty()) delete_run_input(handed_document_);
  handed_document_.clear();
  free_user_chars();
  save_profile_settings(profile, profile_as_read_, ini);
  save_font_table(font_table(), font_table_as_read_, ini);
}

}  // namespace prentis
