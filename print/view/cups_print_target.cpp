#include "cups_print_target.h"

#include <QPageLayout>
#include <QPageSize>

#include <cups/cups.h>
#include <unistd.h>

#include "platform/folders.h"

namespace prentis {

CupsPrintTarget::CupsPrintTarget(std::string printer, const PrinterMetrics& m, int dpi_x, int dpi_y)
    : printer_(std::move(printer)), metrics_(m), dpi_x_(dpi_x), dpi_y_(dpi_y) {}

CupsPrintTarget::~CupsPrintTarget() { cleanup(); }

void CupsPrintTarget::cleanup() {
  device_.reset();
  if (painter_ && painter_->isActive()) painter_->end();
  painter_.reset();
  qprinter_.reset();
  if (!file_.empty()) ::unlink(file_.c_str());
  file_.clear();
}

bool CupsPrintTarget::start_doc(const std::string& job_name) {
  cleanup();
  job_name_ = job_name;
  file_ = platform::create_temp_file("prentis-job-", ".pdf").string();
  if (file_.empty()) {
    error_ = "cannot create the print file";
    return false;
  }
  qprinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  qprinter_->setOutputFormat(QPrinter::PdfFormat);
  qprinter_->setOutputFileName(QString::fromStdString(file_));
  qprinter_->setResolution(dpi_x_);
  qprinter_->setFullPage(true);
  const QPageSize size(QSizeF(metrics_.physical_width, metrics_.physical_height), QPageSize::Inch,
                       QString(), QPageSize::ExactMatch);
  qprinter_->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF()));
  qprinter_->setDocName(QString::fromStdString(job_name));
  pages_ = 0;
  return true;
}

PaintDevice* CupsPrintTarget::start_page() {
  if (!qprinter_) return nullptr;
  if (!painter_) {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(qprinter_.get())) {
      error_ = "cannot start drawing the print file";
      return nullptr;
    }
  } else if (!qprinter_->newPage()) {
    error_ = "cannot start a new page";
    return nullptr;
  }
  ++pages_;
  const double res = qprinter_->resolution();
  QtPaintDevice::map_page(*painter_, dpi_x_, dpi_y_, res, res,
                          QPointF(metrics_.left_offset * res, metrics_.top_offset * res));
  const Rect area{static_cast<int>(-metrics_.left_offset * dpi_x_), static_cast<int>(-metrics_.top_offset * dpi_y_),
                  static_cast<int>(metrics_.physical_width * dpi_x_) + 1,
                  static_cast<int>(metrics_.physical_height * dpi_y_) + 1};
  device_ = std::make_unique<QtPaintDevice>(*painter_, area, true);
  return device_.get();
}

bool CupsPrintTarget::end_doc() {
  device_.reset();
  if (!painter_ || !painter_->end() || qprinter_->printerState() == QPrinter::Error) {
    error_ = "the print file could not be written";
    cleanup();
    return false;
  }
  painter_.reset();
  qprinter_.reset();
  cups_option_t* options = nullptr;
  int count = cupsAddOption("copies", "1", 0, &options);
  if (!media_.empty()) count = cupsAddOption("media", media_.c_str(), count, &options);
  last_job_ = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer_.c_str(), file_.c_str(), job_name_.c_str(),
                             count, options);
  cupsFreeOptions(count, options);
  if (last_job_ <= 0) {
    error_ = std::string("CUPS refused the job: ") + cupsLastErrorString();
    cleanup();
    return false;
  }
  cleanup();
  return true;
}

void CupsPrintTarget::abort_doc() { cleanup(); }

PrinterReadiness cups_printer_readiness(const std::string& printer) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr);
  if (!dest) return PrinterReadiness::Failed;
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  PrinterReadiness r = PrinterReadiness::Ready;
  if (state && std::string(state) == "4") r = PrinterReadiness::Busy;
  if (state && std::string(state) == "5") r = PrinterReadiness::Failed;
  cupsFreeDests(1, dest);
  return r;
}

}  // namespace prentis
