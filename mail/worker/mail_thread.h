#pragma once
// The sending worker: runs one send job at a time off the window's thread
// and reports to the window through queued signals.
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mail/core/debug_channel.h"
#include "mail/core/send_job.h"

namespace postrel {

class TMailThread : public QObject {
  Q_OBJECT

 public:
  // debug_port: the loopback port that receives a copy of each protocol line.
  explicit TMailThread(std::uint16_t debug_port = kDebugPort, QObject* parent = nullptr);
  // Tells the thread to end and waits for it; a running job is cancelled.
  ~TMailThread() override;

  // Starts the job when idle. Returns the busy state from before the call:
  // false means the job was started, true that one was running and nothing
  // was started.
  bool StartJob(const MailJob& job);
  bool IsBusy() const;
  // Stops the running job: it stops waiting for its server and fails at
  // once. Nothing when idle.
  void CancelJob();
  // Stops the running job unless its message's end is out and the server's
  // answer still to come (MailJobRunner::StopUnlessAwaitingAnswer).
  void StopUnlessAwaitingAnswer();
  // Waits until no job runs; false when the wait ran out first.
  bool WaitIdle(int timeout_ms) const;
  // The error text of the last failed job; cleared by the window once shown.
  std::string LastSendError() const;
  void ClearLastSendError();

 signals:
  // Before and after each job: the window disables its input while busy.
  void UpdateWindow(bool busy, bool is_mail);
  // After each job, before the second UpdateWindow.
  void JobFinished(const postrel::JobReport& report);
  // Protocol lines (Big5) for the debug list, in dialogue order. Plain
  // copies, so the two threads never share a buffer.
  void DebugLines(const std::vector<std::string>& lines);

 private:
  void Execute();
  void FlushDebug();

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool busy_ = false;
  bool terminate_ = false;
  bool cancel_job_ = false;
  std::optional<MailJob> pending_;
  std::string last_send_error_;

  // Touched by the worker thread only.
  MailJobRunner runner_;
  LocalDebugChannel channel_;
  std::vector<std::string> debug_batch_;

  std::thread thread_;
};

}  // namespace postrel

Q_DECLARE_METATYPE(postrel::JobReport)
