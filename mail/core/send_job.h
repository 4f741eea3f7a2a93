#pragma once
// One send job as the worker runs it: the message to send, where to, and
// what became of it. Plain data, copied into the worker so the two threads
// share nothing while the job runs.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "lines.h"
#include "mail_news.h"
#include "nntp.h"
#include "platform/stopping_signals.h"
#include "smtp.h"

namespace postrel {

struct MailJob {
  enum class Kind { Mail, News };
  Kind kind = Kind::Mail;
  std::string host;
  std::uint16_t port = 0;  // 0: 25 for mail, 119 for news
  int connect_timeout_ms = 30000;
  int read_timeout_ms = 60000;

  std::string from;      // display name, or "name <address>"
  std::string reply_to;  // sender address
  std::string subject;
  Lines body;
  Lines recipients;
  Lines cc;
  Lines newsgroups;
  std::string organization;
  Lines attached_files;  // the names the system opens
  // The texts above (subject, names, body) are Big5 when this is empty;
  // "utf-8" when they are UTF-8 (text the user chose to send so).
  std::string charset;
  // From the moment the message's end goes out, a signal that would end
  // the program waits (JobReport::signals_held): once the server has it,
  // the program must first note that it was sent.
  bool hold_stopping_signals = false;
};

// Big5 text that strict Big5 readers cannot decode: the euro sign (A3E1)
// and the ETen codes F9D6-F9FE, which only code page 950 adds to Big5.
bool HasCodesBeyondBig5(std::string_view big5);
// Such a job's texts made UTF-8 (charset "utf-8"), so that every reader
// shows them; false, and the job left as it was, when one of its texts
// does not come back from UTF-8 byte for byte (user-defined codes, bytes
// that begin no character): its own bytes then go as Big5.
bool MakeJobUtf8(MailJob& job);

struct JobReport {
  bool is_mail = true;
  // The server took the message (for at least the accepted recipients).
  bool sent = false;
  // Empty when everything went out; else the text to show the user.
  std::string error;
  // What went wrong after the server took the message (its goodbye cut
  // short): the message is sent; this is only said. "" none.
  std::string after_sent;
  Lines skipped;                          // attachments that could not be read
  Lines skipped_why;                      // for each, its name and the reason
  Lines accepted;                         // mail: recipients the server took
  std::vector<RefusedRecipient> refused;  // mail: those it refused
  // A job that held the stopping signals and whose message was sent hands
  // the hold on: a signal that came meanwhile ends the program when the
  // last holder lets go, once what was sent is noted.
  std::shared_ptr<platform::StoppingSignalsHeld> signals_held;
};

// Owns the protocol clients and message components and runs jobs on the
// calling thread; never raises.
class MailJobRunner {
 public:
  MailJobRunner();
  JobReport Run(const MailJob& job);
  // Receives every protocol line (the debug list).
  void SetDebugSink(DebugSink sink);
  // From any thread: the running job (and every later one, until
  // ResetCancel) stops waiting for its server and fails at once.
  void Cancel() { cancel_.Cancel(); }
  void ResetCancel() { cancel_.Reset(); }
  // From any thread: stops the running job as Cancel does, unless its
  // message's end is on its way and the server's answer not yet in (only
  // that answer tells whether it was sent). False when it was left to run.
  bool StopUnlessAwaitingAnswer();

 private:
  // Fills report.refused from the server's refusals and names each in
  // report.error, with the server's reply.
  void NameRefusals(JobReport& report) const;

  // Where the running job stands: its message's end not yet sent, sent
  // and awaiting the answer, or taken by the server.
  enum class Phase { Sending, Awaiting, Taken };
  std::mutex phase_mutex_;
  Phase phase_ = Phase::Sending;
  bool stop_asked_ = false;
  std::shared_ptr<platform::StoppingSignalsHeld> held_;

  CancelToken cancel_;
  TNNTPX nntp_;
  tsmtp smtp_;
  TMail mail_;
  TNews news_;
  TMime mime_;
};

}  // namespace postrel
