/*
 * Carries out the steps the run's options ask for, and shares those options with the caller: the
 * spool counts are updated in place.
 */
#include "hand_offs.h"

#include <algorithm>

#include "pdf_device.h"
#include "prentis_startup.h"
#include "print_document.h"

namespace prentis {

bool run_hand_offs(CPrentisDoc& doc, PrentisRun& run, const PrintFunction& print) {
  RunOptions& o = run.options;
  // One job a copy: a document asking for millions would hold the printer
  // (and a spool's later files) for ever.
  int copies = std::min(o.copies, run.profile.max_copies);
  // With 10 copies wanted and 4 done, 6 are left; this run takes up to kSpoolCopiesPerRun of them
  // and records the remainder.
  if (o.spool_mode) {
    const int left = std::max(0, copies - o.spool_copies_done);
    copies = std::min(left, kSpoolCopiesPerRun);
    o.spool_copies_left = left - copies;
    o.spool_copies_done += copies;
  }
  if (o.print_now && copies > 0) {
    PrintRequest req;
    req.from = o.first_page;
    req.to = o.last_page;
    req.copies = copies;
    req.job_name = print_job_name(doc.title);
    // Without a print function the step fails; it is not skipped.
    const PrintOutcome out = print ? print(doc, req) : PrintOutcome{false, 0, "no printer", {}};
    // Added before the check, so a failed print keeps its warning.
    run.add_warning(out.warning);
    if (!out.ok) {
      run.error_text += " ==> " + out.error;
      return false;
    }
  }
  if (o.pdf_export) {
    std::string error;
    FaceNotes notes;
    if (!export_pdf_pages(doc, o.pdf_file, error, &notes)) {
      run.error_text += " ==> PDF export to <" + o.pdf_file + "> failed: " + error;
      return false;
    }
    run.add_warning(notes.text());
  }
  // Counts the document's pages, whatever range was printed.
  if (o.page_count_mode && !write_page_count(static_cast<int>(doc.pages.size()), run.ini)) {
    run.error_text += " ==> the page count could not be written: " + profile_write_failure(run.ini);
    return false;
  }
  return true;
}

}  // namespace prentis
