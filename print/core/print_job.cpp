/*
 * Prints a range of laid-out pages through a PrintTarget, one job per copy. It first waits for the
 * printer, then settles the range, then takes each copy through start_doc, its pages and end_doc,
 * or abort_doc when a page fails.
 */
#include "print_job.h"

#include <algorithm>

#include "common/big5.h"
#include "print_document.h"

namespace prentis {

// A range given backwards prints backwards: 5 to 2 of 10 pages gives step -1, and the default end
// of 65535 becomes the last page. Taking at least one page keeps the bounds of clamp in order.
PageSpan print_page_span(int from, int to, int pages) {
  const int max = std::max(1, pages);
  PageSpan s;
  s.start = std::clamp(from, 1, max);
  s.end = std::clamp(to, 1, max);
  s.step = s.end >= s.start ? 1 : -1;
  return s;
}

std::string print_job_name(const std::string& title) {
  return title.substr(0, big5::safe_cut(title, 31));
}

PrintOutcome run_print_job(CPrentisDoc& doc, PrintTarget& target, const PrintRequest& req,
                           const std::function<PrinterReadiness()>& ready,
                           const std::function<void(int)>& wait) {
  PrintOutcome out;
  // Ten asks with nine waits make at most 27 seconds of waiting. A printer still busy at the tenth
  // ask is printed to anyway; only Failed ends the run here.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const PrinterReadiness r = ready ? ready() : PrinterReadiness::Ready;
    if (r == PrinterReadiness::Ready) break;
    if (r == PrinterReadiness::Failed) {
      out.error = "Could not start print job.";
      return out;
    }
    if (attempt < 9 && wait) wait(3000);
  }
  if (doc.pages.empty()) {
    out.error = "The document has no pages.";
    return out;
  }
  const PageSpan span = print_page_span(req.from, req.to, static_cast<int>(doc.pages.size()));
  bool all_whole = true;
  for (int copy = 0; copy < req.copies; ++copy) {
    // A job that cannot be started ends the whole run, unlike a failed page; jobs_done keeps the
    // copies already handed over.
    if (!target.start_doc(req.job_name)) {
      out.error = "Could not start print job.";
      return out;
    }
    bool whole = true;
    // Stopping one step past the end includes the last page in either direction: 5 to 2 stops at
    // 1.
    for (int page = span.start; page != span.end + span.step; page += span.step) {
      if (target.cancelled()) {
        whole = false;
        out.error = "Printing was cancelled.";
        break;
      }
      target.show_page(page);
      PaintDevice* device = target.start_page();
      if (!device) {
        whole = false;
        out.error = "A page could not be started.";
        break;
      }
      target.draw_page(*doc.pages[static_cast<std::size_t>(page - 1)], *device, doc);
      if (!target.end_page()) {
        whole = false;
        out.error = "A page could not be finished.";
        break;
      }
    }
    if (whole && target.end_doc()) {
      ++out.jobs_done;
    } else {
      // abort_doc is called only for a copy broken off at a page, not after end_doc has failed.
      if (whole) out.error = "The print job could not be handed to the printer.";
      else target.abort_doc();
      all_whole = false;
    }
  }
  out.ok = all_whole;
  return out;
}

}  // namespace prentis
