#include "cups_print_target.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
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

// The signals that end a print with its file removed, held back while it
// lives and delivered when it ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    ::sigemptyset(&held);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaddset(&held, sig);
    ::pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

int sweep_abandoned_job_files() { return platform::sweep_abandoned_temp_files(job_file_maker); }

CupsPrintTarget::CupsPrintTarget(std::string printer, const PrinterMetrics& m, int dpi_x, int dpi_y)
    : printer_(std::move(printer)), metrics_(m), dpi_x_(dpi_x), dpi_y_(dpi_y) {}

CupsPrintTarget::~CupsPrintTarget() { cleanup(); }

void CupsPrintTarget::cleanup() {
  pdf_.reset();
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
  {
    // A signal between making the file and registering it would leave it.
    const SignalsHeld held;
    file_ = platform::create_temp_file(std::string(kJobStem) + std::to_string(::getpid()) + "-", ".pdf").string();
    if (file_.empty()) {
      const int err = errno;
      error_ = "cannot create the print file in " + platform::temp_folder().string() + ": " + std::strerror(err);
      return false;
    }
    signal_slot_ = platform::remove_on_signal(file_);
  }
  lock_ = ::open(file_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (lock_ < 0) {
    error_ = "cannot open the print file";
    cleanup();
    return false;
  }
  ::flock(lock_, LOCK_SH);
  pdf_ = std::make_unique<PdfDevice>(dpi_x_, dpi_y_);
  pdf_->set_printing(true);
  return true;
}

PaintDevice* CupsPrintTarget::start_page() {
  if (!pdf_) return nullptr;
  if (!pdf_->begin_page(metrics_)) {
    error_ = pdf_->error();
    return nullptr;
  }
  return pdf_.get();
}

void CupsPrintTarget::draw_page(PrintPage& page, PaintDevice&, CPrentisDoc& doc) {
  if (pdf_) draw_pdf_page(*pdf_, page, doc);
}

bool CupsPrintTarget::end_page() {
  if (pdf_ && pdf_->end_page()) return true;
  if (pdf_) error_ = pdf_->error();
  return false;
}

namespace {

// Writes all of bytes at the start of the open file, which it makes that long.
bool write_whole(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
}

}  // namespace

bool CupsPrintTarget::end_doc() {
  std::string bytes;
  if (!pdf_ || !pdf_->finish(bytes)) {
    error_ = pdf_ ? pdf_->error() : "the print file was not started";
    cleanup();
    return false;
  }
  notes_.merge(pdf_->face_notes());
  pdf_.reset();
  if (!write_whole(lock_, bytes)) {
    error_ = std::string("the print file could not be written: ") + std::strerror(errno);
    cleanup();
    return false;
  }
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

QueueReadiness cups_printer_readiness(const std::string& printer) {
  QueueReadiness r;
  const std::string named = "the printer \"" + printer + "\"";
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   printer.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kWanted[] = {"printer-state", "printer-state-message", "printer-state-reasons",
                                        "printer-is-accepting-jobs"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kWanted)), nullptr, kWanted);
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  const ipp_status_t status = cupsLastError();
  if (!response || status > IPP_STATUS_OK_CONFLICTING) {
    ippDelete(response);
    r.state = PrinterReadiness::Failed;
    r.why = status == IPP_STATUS_ERROR_NOT_FOUND ? named + " does not exist"
                                                 : named + " cannot be asked: " + cupsLastErrorString();
    return r;
  }
  // The scheduler's own words for the state: the message the queue was
  // stopped or refused with, else its reasons.
  std::string reason;
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
    if (const char* text = ippGetString(a, 0, nullptr)) reason = text;
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD); a && reason.empty())
    for (int i = 0; i < ippGetCount(a); ++i)
      if (const char* word = ippGetString(a, i, nullptr); word && std::string_view(word) != "none")
        reason += (reason.empty() ? "" : ", ") + std::string(word);
  const std::string because = reason.empty() ? std::string() : " (" + reason + ")";
  ipp_attribute_t* accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  const bool refuses = accepting && !ippGetBoolean(accepting, 0);
  const int state = ippGetInteger(ippFindAttribute(response, "printer-state", IPP_TAG_ENUM), 0);
  ippDelete(response);
  if (refuses) {
    r.state = PrinterReadiness::Failed;
    r.why = named + " does not accept jobs" + because;
  } else if (state == IPP_PSTATE_STOPPED) {
    r.state = PrinterReadiness::Busy;
    r.why = named + " is stopped" + because + ": the job waits in its queue until the printer is started again";
  } else if (state == IPP_PSTATE_PROCESSING) {
    r.state = PrinterReadiness::Busy;
  }
  return r;
}

}  // namespace prentis
