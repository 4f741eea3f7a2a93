#include "send_job.h"

#include <exception>

#include "postrel_texts.h"
#include "server_text.h"

namespace postrel {

MailJobRunner::MailJobRunner() {
  mail_.SMTP = &smtp_;
  news_.NNTP = &nntp_;
  smtp_.Cancel = &cancel_;
  nntp_.Cancel = &cancel_;
}

void MailJobRunner::SetDebugSink(DebugSink sink) {
  smtp_.Debug = sink;
  nntp_.Debug = std::move(sink);
}

void MailJobRunner::NameRefusals(JobReport& report) const {
  report.refused = smtp_.Refused();
  for (const auto& r : report.refused) {
    if (!report.error.empty()) report.error += "\r\n";
    report.error += texts::kRecipientRefused + r.Entry + ": " + std::to_string(r.Code) + " " +
                    ShownReply(r.Text);
  }
}

JobReport MailJobRunner::Run(const MailJob& job) {
  JobReport report;
  report.is_mail = job.kind == MailJob::Kind::Mail;
  smtp_.ClearRecipientsOutcome();
  TMailNews& message = report.is_mail ? static_cast<TMailNews&>(mail_) : news_;
  TTcpIp& conn = report.is_mail ? static_cast<TTcpIp&>(smtp_) : nntp_;
  conn.Hostname = job.host;
  conn.Port = job.port ? job.port : (report.is_mail ? 25 : 119);
  conn.ConnectTimeoutMs = job.connect_timeout_ms;
  conn.ReadTimeoutMs = job.read_timeout_ms;
  message.From = job.from;
  message.ReplyTo = job.reply_to;
  message.Subject = job.subject;
  message.Body = job.body;
  if (report.is_mail) {
    mail_.Recipients = job.recipients;
    mail_.CC = job.cc;
  } else {
    news_.Newsgroups = job.newsgroups;
    news_.Organization = job.organization;
  }
  mime_.AttachedFiles = job.attached_files;
  mime_.Mail = &message;
  try {
    mime_.ComposeAndSend();
    report.sent = true;
    report.skipped = mime_.Skipped;
    for (const auto& path : report.skipped)
      if (smtp_.Debug) smtp_.Debug(texts::kAttachmentSkipped + path);
    if (report.is_mail) {
      report.accepted = smtp_.Accepted();
      // Delivered to the others, but the user must hear of each refusal.
      NameRefusals(report);
    }
  } catch (const std::exception& e) {
    report.sent = false;
    report.accepted.clear();
    report.error = e.what();
    if (report.error.empty()) report.error = "?";
    // When the server took none of them, each refusal is still named with
    // what the server said of it.
    if (report.is_mail) NameRefusals(report);
  } catch (...) {
    report.sent = false;
    report.error = "?";
  }
  return report;
}

}  // namespace postrel
