#pragma once
// SMTP client: delivers one message (EHLO or HELO, MAIL FROM, RCPT TO,
// DATA, QUIT).
#include <cstdint>
#include <functional>
#include <string>

#include "lines.h"
#include "tcpip.h"

namespace postrel {

// "<addr>" out of "name <addr>"; an entry without "<" is taken as a bare
// address and bracketed.
std::string AngleAddress(const std::string& entry);
// The address of an entry as servers compare it: AngleAddress without
// regard to case. Two entries with one key reach one mailbox.
std::string AddressKey(const std::string& entry);
// Whether the address of an entry (not its name) holds a byte above 0x7F.
// A server takes such an address only with SMTPUTF8 and UTF-8, and a raw
// one in a header is unreadable: it is refused before anything is sent.
bool HasNonAsciiAddress(const std::string& entry);
// Raises Exception naming what (a Big5 text such as "收件者") and the first
// entry whose address is not ASCII.
void RefuseNonAsciiAddresses(std::string_view what, const Lines& entries);

// The code of the refusal raised when the server took none of the
// recipients: the program's own, no server's reply code.
constexpr std::uint16_t kNoRecipientTakenCode = 355;

// One recipient the server refused, with its reply.
struct RefusedRecipient {
  std::string Entry;
  int Code = 0;
  std::string Text;
};

// A message as it goes on the wire: its lines, and whether they hold 8-bit
// text (bytes above 0x7F outside base64).
struct WireMessage {
  LineSource lines;
  bool eight_bit = false;
};
// Makes the message once the server has said what it takes: eight_bit_ok
// when it offers 8BITMIME. A message made for a server without it must be
// 7-bit throughout.
using MessageMaker = std::function<WireMessage(bool eight_bit_ok)>;

class tsmtp : public TTcpIp {
 public:
  tsmtp();
  ~tsmtp() override;

  // Used in MAIL FROM; set for every message from the sender's address.
  std::string EnvelopeSender;

  void SetRecipients(const Lines& lines) { recipients_ = lines; }
  void SetCC(const Lines& lines) { cc_ = lines; }
  // The message as it stands (sent as 8-bit text when it holds such bytes
  // and the server takes them).
  void SetData(const Lines& lines);
  // The message made for the server (see MessageMaker); what the maker
  // captures must outlive SendMail.
  void SetMessage(MessageMaker maker);
  // Runs the whole dialogue; raises on every failure. A message that was
  // accepted may still have refused recipients: see Refused().
  void SendMail();
  void ReadReply();
  void SendText(std::string_view line) override;

  int ReplyCode() const { return reply_code_; }
  const std::string& ReplyText() const { return reply_text_; }
  const Lines& Accepted() const { return accepted_; }
  const std::vector<RefusedRecipient>& Refused() const { return refused_; }
  // Forgets the last dialogue's recipients, so that a job that fails before
  // its dialogue names none of them.
  void ClearRecipientsOutcome() {
    accepted_.clear();
    refused_.clear();
  }
  // What the server offered in its EHLO reply (keywords in capitals, with
  // their parameters); empty after HELO.
  const Lines& Extensions() const { return extensions_; }
  bool Offers(std::string_view keyword) const;

 private:
  // Reads a reply and raises EProtocolError unless its code is one the step
  // expects: a code from lowest to highest.
  void Expect(int lowest, int highest);
  // Ends a dialogue the server refused: QUIT, its reply waited for a short
  // while; a failure here changes nothing.
  void QuitAfterRefusal();
  // EHLO, and HELO when the server does not know EHLO.
  void Greet();

  std::string greeting_name_;
  int reply_code_ = 0;
  std::string reply_text_;
  Lines reply_lines_;
  Lines extensions_;
  Lines recipients_, cc_, data_;
  MessageMaker maker_;
  Lines accepted_;
  std::vector<RefusedRecipient> refused_;
};

}  // namespace postrel
