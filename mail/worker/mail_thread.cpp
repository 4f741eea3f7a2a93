#include "mail_thread.h"

#include <chrono>
#include <cstring>

#include "mail/core/postrel_texts.h"

namespace postrel {

namespace {
// Debug lines are handed to the window in batches, so that a large
// attachment does not flood its event queue with one event per line.
constexpr std::size_t kDebugBatch = 512;
}  // namespace

TMailThread::TMailThread(std::uint16_t debug_port, QObject* parent)
    : QObject(parent), channel_(debug_port) {
  qRegisterMetaType<postrel::JobReport>();
  runner_.SetDebugSink([this](std::string_view line) {
    channel_.Send(line);
    debug_batch_.emplace_back(line);
    // A reply ends a step of the dialogue: show what led to it now.
    if (debug_batch_.size() >= kDebugBatch ||
        line.substr(0, std::strlen(texts::kDebugReply)) == texts::kDebugReply)
      FlushDebug();
  });
  thread_ = std::thread([this] { Execute(); });
}

TMailThread::~TMailThread() {
  {
    std::lock_guard lock(mutex_);
    terminate_ = true;
  }
  // A job still waiting for its server is stopped rather than waited for.
  runner_.Cancel();
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool TMailThread::StartJob(const MailJob& job) {
  {
    std::lock_guard lock(mutex_);
    if (busy_) return true;
    busy_ = true;
    pending_ = job;
  }
  changed_.notify_all();
  return false;
}

bool TMailThread::IsBusy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

void TMailThread::CancelJob() {
  std::lock_guard lock(mutex_);
  if (!busy_) return;
  cancel_job_ = true;
  runner_.Cancel();
}

void TMailThread::StopUnlessAwaitingAnswer() {
  std::lock_guard lock(mutex_);
  if (busy_) runner_.StopUnlessAwaitingAnswer();
}

bool TMailThread::WaitIdle(int timeout_ms) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return !busy_; });
}

std::string TMailThread::LastSendError() const {
  std::lock_guard lock(mutex_);
  return last_send_error_;
}

void TMailThread::ClearLastSendError() {
  std::lock_guard lock(mutex_);
  last_send_error_.clear();
}

void TMailThread::FlushDebug() {
  if (debug_batch_.empty()) return;
  std::vector<std::string> batch;
  batch.swap(debug_batch_);
  emit DebugLines(batch);
}

void TMailThread::Execute() {
  for (;;) {
    MailJob job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return terminate_ || pending_.has_value(); });
      if (terminate_) return;
      job = std::move(*pending_);
      pending_.reset();
      // A cancel is for the job it was asked during, never a later one.
      runner_.ResetCancel();
      if (cancel_job_) runner_.Cancel();
    }
    const bool is_mail = job.kind == MailJob::Kind::Mail;
    emit UpdateWindow(true, is_mail);
    // Run never raises: nothing crosses the thread boundary but the report.
    JobReport report = runner_.Run(job);
    FlushDebug();
    {
      std::lock_guard lock(mutex_);
      if (!report.error.empty()) last_send_error_ = report.error;
      busy_ = false;
      cancel_job_ = false;
    }
    changed_.notify_all();
    emit JobFinished(report);
    emit UpdateWindow(false, is_mail);
  }
}

}  // namespace postrel
