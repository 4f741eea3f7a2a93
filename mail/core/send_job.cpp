#include "send_job.h"

#include <exception>

#include "common/big5.h"
#include "platform/codec.h"
#include "postrel_texts.h"
#include "server_text.h"

namespace postrel {

bool HasCodesBeyondBig5(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i = big5::next_char(text, i)) {
    if (big5::char_length(text, i) != 2) continue;
    const unsigned code = big5::code_at(text, i);
    if (code == 0xA3E1 || (code >= 0xF9D6 && code <= 0xF9FE)) return true;
  }
  return false;
}

namespace {

// The texts of a job that are written in its charset.
std::vector<std::string*> JobTexts(MailJob& job) {
  std::vector<std::string*> texts{&job.from, &job.subject, &job.organization};
  for (Lines* lines : {&job.body, &job.recipients, &job.cc})
    for (auto& line : *lines) texts.push_back(&line);
  return texts;
}

}  // namespace

bool MakeJobUtf8(MailJob& job) {
  MailJob utf8 = job;
  for (std::string* text : JobTexts(utf8)) {
    const platform::Converted there =
        platform::convert(*text, platform::Codepage::Big5, platform::Codepage::Utf8, platform::Unconvertible::Fail);
    if (!there.ok) return false;
    const platform::Converted back =
        platform::convert(there.text, platform::Codepage::Utf8, platform::Codepage::Big5, platform::Unconvertible::Fail);
    if (!back.ok || back.text != *text) return false;
    *text = there.text;
  }
  utf8.charset = "utf-8";
  job = std::move(utf8);
  return true;
}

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

bool MailJobRunner::StopUnlessAwaitingAnswer() {
  std::lock_guard lock(phase_mutex_);
  if (phase_ == Phase::Awaiting) return false;
  stop_asked_ = true;
  cancel_.Cancel();
  return true;
}

JobReport MailJobRunner::Run(const MailJob& given) {
  MailJob job = given;
  {
    std::lock_guard lock(phase_mutex_);
    phase_ = Phase::Sending;
    stop_asked_ = false;
  }
  // The message's end goes out only when no stop was asked, under the same
  // lock as a stop: a stop comes either before it (nothing was sent) or
  // after the answer.
  const auto ending = [this, hold = job.hold_stopping_signals] {
    std::lock_guard lock(phase_mutex_);
    if (stop_asked_) throw ETcpIpError(texts::kCancelled);
    if (hold) held_ = std::make_shared<platform::StoppingSignalsHeld>();
    phase_ = Phase::Awaiting;
  };
  const auto taken = [this] {
    std::lock_guard lock(phase_mutex_);
    phase_ = Phase::Taken;
  };
  smtp_.MessageEnding = nntp_.MessageEnding = ending;
  smtp_.MessageTaken = nntp_.MessageTaken = taken;
  if (job.charset.empty()) {
    // Big5 that strict readers would refuse goes as UTF-8 where that keeps
    // every character; else as its own bytes.
    bool beyond = false;
    for (std::string* text : JobTexts(job)) beyond = beyond || HasCodesBeyondBig5(*text);
    if (!beyond || !MakeJobUtf8(job)) job.charset = "big5";
  }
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
  message.Charset = job.charset;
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
    report.after_sent = conn.AfterSentNote();
    report.skipped = mime_.Skipped;
    report.skipped_why = mime_.SkippedWhy;
    for (const auto& why : report.skipped_why)
      if (smtp_.Debug) smtp_.Debug(texts::kAttachmentSkipped + why);
    if (report.is_mail) {
      report.accepted = smtp_.Accepted();
      // Delivered to the others, but the user must hear of each refusal.
      NameRefusals(report);
    }
  } catch (const EProtocolError& e) {
    // The server's refusal, with the server and its code.
    report.sent = false;
    report.accepted.clear();
    // A code of the program's own (none, 355 when no recipient was taken,
    // 999 for a reply without a code) is no server's.
    const bool servers_code = e.ReplyCode >= 100 && e.ReplyCode <= 599 && e.ReplyCode != kNoRecipientTakenCode;
    report.error = texts::kServer + conn.ServerName() + texts::kServerAnswered +
                   (servers_code ? std::to_string(e.ReplyCode) + " " : std::string()) + e.what();
    if (report.is_mail) NameRefusals(report);
  } catch (const std::exception& e) {
    report.sent = false;
    report.accepted.clear();
    report.error = e.what();
    if (report.error.empty()) report.error = "?";
    // A failure once the server was reached is named with the server (a
    // connection that could not be made, or a host not found, names it
    // already).
    if (conn.Reached() && !conn.Cancelled() && dynamic_cast<const ETcpIpError*>(&e) &&
        !dynamic_cast<const ESocketError*>(&e))
      report.error = texts::kServer + conn.ServerName() + ": " + report.error;
    // When the server took none of them, each refusal is still named with
    // what the server said of it.
    if (report.is_mail) NameRefusals(report);
  } catch (...) {
    report.sent = false;
    report.error = "?";
  }
  {
    std::lock_guard lock(phase_mutex_);
    phase_ = Phase::Sending;
    // A message that was not sent needs no note first: a signal held for
    // it goes on at once.
    if (report.sent) report.signals_held = std::move(held_);
    held_.reset();
  }
  return report;
}

}  // namespace postrel
