#pragma once
// The print loop of the page view: the printer-ready wait, the page range,
// and each copy as a print job of its own. The target is the output (a
// system printer through Qt and CUPS, or a test's recording).
#include <functional>
#include <string>

#include "paint_device.h"

namespace prentis {

class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  virtual bool start_doc(const std::string& job_name) = 0;
  // The device of a new page; null when the page cannot be started.
  virtual PaintDevice* start_page() = 0;
  // Draws a page on the device start_page gave.
  virtual void draw_page(PrintPage& page, PaintDevice& device, CPrentisDoc& doc) { page.draw(&device, doc); }
  virtual bool end_page() = 0;
  // Finishes and hands the job to the printer; false when that fails.
  virtual bool end_doc() = 0;
  virtual void abort_doc() = 0;
  // The user pressed Cancel in the status window.
  virtual bool cancelled() { return false; }
  virtual void show_page(int /*page*/) {}
};

enum class PrinterReadiness { Ready, Busy, Failed };

struct PrintRequest {
  int from = 1;
  int to = 65535;
  int copies = 1;
  std::string job_name;
};

struct PrintOutcome {
  bool ok = false;
  int jobs_done = 0;  // copies handed to the printer whole
  std::string error;
  // What was printed other than asked, though printed (" ==> warning: ...").
  std::string warning;
};

// Waits for the printer (up to 10 asks, `wait` 3000 ms between), then
// prints the range once per copy. A copy that fails is aborted and the next
// one still starts; the outcome is ok only when every copy was handed over
// whole.
PrintOutcome run_print_job(CPrentisDoc& doc, PrintTarget& target, const PrintRequest& request,
                           const std::function<PrinterReadiness()>& ready,
                           const std::function<void(int ms)>& wait);

// The page range of a request for a document of `pages` pages: first and
// last page (1-based) in printing order.
struct PageSpan {
  int start = 1;
  int end = 1;
  int step = 1;
};
PageSpan print_page_span(int from, int to, int pages);

// The job name: the title cut to 31 characters (never inside a Big5 character).
std::string print_job_name(const std::string& title);

}  // namespace prentis
