#pragma once
// SMTP client: delivers one message (HELO, MAIL FROM, RCPT TO, DATA, QUIT).
#include <cstdint>
#include <string>

#include "lines.h"
#include "tcpip.h"

namespace postrel {

// "<addr>" out of "name <addr>"; an entry without "<" is taken as a bare
// address and bracketed.
std::string AngleAddress(const std::string& entry);

// One recipient the server refused, with its reply.
struct RefusedRecipient {
  std::string Entry;
  int Code = 0;
  std::string Text;
};

class tsmtp : public TTcpIp {
 public:
  tsmtp();
  ~tsmtp() override;

  // Used in MAIL FROM; set for every message from the sender's address.
  std::string EnvelopeSender;

  void SetRecipients(const Lines& lines) { recipients_ = lines; }
  void SetCC(const Lines& lines) { cc_ = lines; }
  void SetData(const Lines& lines);
  // Streams the message instead of holding it (the source must outlive SendMail).
  void SetData(LineSource source);
  // Runs the whole dialogue; raises on every failure. A message that was
  // accepted may still have refused recipients: see Refused().
  void SendMail();
  void ReadReply();
  void SendText(std::string_view line) override;

  int ReplyCode() const { return reply_code_; }
  const std::string& ReplyText() const { return reply_text_; }
  const Lines& Accepted() const { return accepted_; }
  const std::vector<RefusedRecipient>& Refused() const { return refused_; }

 private:
  // Reads a reply and raises EProtocolError unless its code is one the step
  // expects: a code from lowest to highest.
  void Expect(int lowest, int highest);
  // Ends a dialogue the server refused: QUIT, its reply waited for a short
  // while; a failure here changes nothing.
  void QuitAfterRefusal();

  std::string greeting_name_;
  int reply_code_ = 0;
  std::string reply_text_;
  Lines recipients_, cc_, data_;
  LineSource source_;
  Lines accepted_;
  std::vector<RefusedRecipient> refused_;
};

}  // namespace postrel
