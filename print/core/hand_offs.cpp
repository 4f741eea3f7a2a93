#include "hand_offs.h"

#include "pdf_device.h"
#include "prentis_startup.h"
#include "print_document.h"

namespace prentis {

bool run_hand_offs(CPrentisDoc& doc, PrentisRun& run, const PrintFunction& print) {
  RunOptions& o = run.options;
  if (doc.read_cancelled && (o.print_now || o.pdf_export || o.page_count_mode)) {
    if (run.error_text.find("cancelled") == std::string::npos) run.error_text += " ==> reading cancelled";
    return false;
  }
  if (o.print_now && o.copies > 0) {
    PrintRequest req;
    req.from = o.first_page;
    req.to = o.last_page;
    req.copies = o.copies;
    req.job_name = print_job_name(doc.title);
    const PrintOutcome out = print ? print(doc, req) : PrintOutcome{false, 0, "no printer"};
    if (!out.ok) {
      run.error_text += " ==> " + out.error;
      return false;
    }
  }
  if (o.pdf_export) {
    std::string error;
    if (!export_pdf_pages(doc, o.pdf_file, error)) {
      run.error_text += " ==> PDF export to <" + o.pdf_file + "> failed: " + error;
      return false;
    }
  }
  if (o.page_count_mode && !write_page_count(static_cast<int>(doc.pages.size()), run.ini)) {
    run.error_text += " ==> the page count could not be written";
    return false;
  }
  return true;
}

}  // namespace prentis
