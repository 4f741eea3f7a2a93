#pragma once
// Printing to a system printer: the pages are drawn into a print file by
// the PDF device the export draws with (the installed faces embedded, the
// text extracting as the export's does) and each copy is handed to the
// CUPS queue as a job of its own. A job counts only when CUPS accepted it.
#include <memory>
#include <string>

#include "pdf_device.h"
#include "print_job.h"
#include "printer_record.h"

namespace prentis {

class CupsPrintTarget : public PrintTarget {
 public:
  CupsPrintTarget(std::string printer, const PrinterMetrics& metrics, int dpi_x, int dpi_y);
  ~CupsPrintTarget() override;

  bool start_doc(const std::string& job_name) override;
  PaintDevice* start_page() override;
  void draw_page(PrintPage& page, PaintDevice& device, CPrentisDoc& doc) override;
  bool end_page() override;
  bool end_doc() override;
  void abort_doc() override;

  // The paper name the queue is asked for ("A4", "Letter"; empty: its default).
  void set_media(std::string media) { media_ = std::move(media); }
  // The CUPS job id of the last copy handed over (0: none).
  int last_job() const { return last_job_; }
  const std::string& error() const { return error_; }
  // What the faces could not draw as asked, in the copies handed over.
  const FaceNotes& face_notes() const { return notes_; }

 private:
  void cleanup();

  std::string printer_;
  PrinterMetrics metrics_;
  int dpi_x_, dpi_y_;
  std::string job_name_;
  std::string media_;
  std::string file_;
  std::unique_ptr<PdfDevice> pdf_;
  int last_job_ = 0;
  std::string error_;
  FaceNotes notes_;
  int lock_ = -1;  // the print file, held open (written through it) and locked while it exists
  int signal_slot_ = -1;  // its registration for removal by a signal
};

// Removes the print files of the temp folder that print programs killed
// while printing left ("prentis-job-<pid>-XXXXXX.pdf", this user's, older
// than this run, their program gone); the number removed.
int sweep_abandoned_job_files();

// The readiness of a CUPS queue: idle is ready; processing, or stopped
// (a stopped queue takes jobs and holds them until it is started again),
// is busy; a queue that refuses jobs, one the scheduler does not have, or
// a scheduler that does not answer is a failure. `why` says what keeps it
// from being ready, naming the queue and the scheduler's reason.
struct QueueReadiness {
  PrinterReadiness state = PrinterReadiness::Ready;
  std::string why;
};
QueueReadiness cups_printer_readiness(const std::string& printer);

}  // namespace prentis
