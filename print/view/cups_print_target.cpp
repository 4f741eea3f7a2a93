#include "cups_print_target.h"

#include <QPageLayout>
#include <QPageSize>

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/abandoned_files.h"
#include "platform/folders.h"

namespace prentis {

namespace {

constexpr std::string_view kJobStem = "prentis-job-";

// The print program that rendered a print file of this name (the pid in
// it), or 0 when the name is not one start_doc gives them:
// "prentis-job-", the pid, "-", six letters or digits, ".pdf".
long job_file_maker(std::string_view name) {
  if (name.substr(0, kJobStem.size()) != kJobStem) return 0;
  name.remove_prefix(kJobStem.size());
  const std::size_t dash = name.find('-');
  const std::string_view pid = name.substr(0, dash);
  if (dash == std::string_view::npos || pid.empty() || pid.size() > 9 ||
      !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  const std::string_view rest = name.substr(dash + 1);
  if (rest.size() != 10 || rest.substr(6) != ".pdf" ||
      !std::all_of(rest.begin(), rest.begin() + 6, [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
    return 0;
  return std::stol(std::string(pid));
}

}  // namespace

int sweep_abandoned_job_files() { return platform::sweep_abandoned_temp_files(job_file_maker); }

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
  platform::forget_on_signal(signal_slot_);
  signal_slot_ = -1;
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
}

bool CupsPrintTarget::start_doc(const std::string& job_name) {
  cleanup();
  // What prints killed outright left behind goes first (once a run).
  static std::once_flag swept;
  std::call_once(swept, [] { sweep_abandoned_job_files(); });
  job_name_ = job_name;
  // The rendering of the whole document, named with this program's pid:
  // removed when a signal ends the print, swept by a later run when it is
  // killed, and locked while this program lives.
  file_ = platform::create_temp_file(std::string(kJobStem) + std::to_string(::getpid()) + "-", ".pdf").string();
  if (file_.empty()) {
    error_ = "cannot create the print file";
    return false;
  }
  signal_slot_ = platform::remove_on_signal(file_);
  lock_ = ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (lock_ >= 0) ::flock(lock_, LOCK_SH);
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
