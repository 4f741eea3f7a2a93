#pragma once
// One send job as the worker runs it: the message to send, where to, and
// what became of it. Plain data, copied into the worker so the two threads
// share nothing while the job runs.
#include <cstdint>
#include <string>
#include <string_view>

#include "lines.h"
#include "mail_news.h"
#include "nntp.h"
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
  Lines accepted;                         // mail: recipients the server took
  std::vector<RefusedRecipient> refused;  // mail: those it refused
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

 private:
  // Fills report.refused from the server's refusals and names each in
  // report.error, with the server's reply.
  void NameRefusals(JobReport& report) const;

  CancelToken cancel_;
  TNNTPX nntp_;
  tsmtp smtp_;
  TMail mail_;
  TNews news_;
  TMime mime_;
};

}  // namespace postrel
