#include "smtp.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "ip_misc.h"
#include "postrel_texts.h"
#include "reply.h"
#include "server_text.h"

namespace postrel {

std::string AngleAddress(const std::string& entry) {
  // The address alone, between the brackets where the entry has them: a
  // blank typed after a comma or left at a list line's end is no part of
  // it, and a server rightly refuses "< a@x.org>".
  std::string_view address = entry;
  if (const std::size_t open = address.find('<'); open != std::string_view::npos) {
    address.remove_prefix(open + 1);
    address = address.substr(0, address.find('>'));
  }
  const std::size_t b = address.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "<>";
  const std::size_t e = address.find_last_not_of(" \t");
  return "<" + std::string(address.substr(b, e - b + 1)) + ">";
}

std::string AddressKey(const std::string& entry) {
  std::string key = AngleAddress(entry);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

bool HasNonAsciiAddress(const std::string& entry) {
  for (unsigned char c : AngleAddress(entry))
    if (c >= 0x80) return true;
  return false;
}

void RefuseNonAsciiAddresses(std::string_view what, const Lines& entries) {
  for (const auto& entry : entries)
    if (HasNonAsciiAddress(entry))
      throw Exception(std::string(what) + texts::kNonAsciiAddress + entry);
}

namespace {

bool HasEightBit(const Lines& lines) {
  for (const auto& line : lines)
    for (unsigned char c : line)
      if (c >= 0x80) return true;
  return false;
}

// What EHLO and HELO name: the host's name, or, for a host known only by
// its address, that address in brackets as servers expect a literal.
std::string GreetingName() {
  const std::string name = LocalHostName();
  in_addr a{};
  return ::inet_pton(AF_INET, name.c_str(), &a) == 1 ? "[" + name + "]" : name;
}

}  // namespace

tsmtp::tsmtp() : TTcpIp(25), greeting_name_(GreetingName()) {}

tsmtp::~tsmtp() = default;

void tsmtp::SetData(const Lines& lines) {
  data_ = lines;
  maker_ = nullptr;
}

void tsmtp::SetMessage(MessageMaker maker) {
  data_.clear();
  maker_ = std::move(maker);
}

bool tsmtp::Offers(std::string_view keyword) const {
  for (const auto& line : extensions_) {
    const std::string_view word = std::string_view(line).substr(0, line.find(' '));
    if (word.size() == keyword.size() &&
        std::equal(word.begin(), word.end(), keyword.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        }))
      return true;
  }
  return false;
}

void tsmtp::SendText(std::string_view line) {
  // The debug copy leaves off the CR LF.
  DebugLine(texts::kDebugSent, line.size() >= 2 ? line.substr(0, line.size() - 2) : line);
  TTcpIp::SendText(line);
}

void tsmtp::ReadReply() {
  const std::string line = ReadReplyLines(ReplyForm::Continued, &reply_lines_);
  const int code = ReplyCodeOf(line);
  if (code < 0) throw EProtocolError(0, "SMTP", texts::kBadReply + ShownReply(line));
  reply_code_ = code;
  reply_text_ = ReplyTextOf(line);
}

void tsmtp::Expect(int lowest, int highest) {
  ReadReply();
  if (reply_code_ < lowest || reply_code_ > highest)
    throw EProtocolError(static_cast<std::uint16_t>(reply_code_), "SMTP", ShownReply(reply_text_));
}

void tsmtp::QuitAfterRefusal() {
  try {
    SendText("QUIT\r\n");
    Flush();
    // The server's goodbye, so that it sees an orderly end; one that says
    // nothing more is not waited for long.
    constexpr auto kQuitWait = std::chrono::seconds(5);
    ReadLine(std::min(ReplyDeadline(), Clock::now() + kQuitWait));
  } catch (...) {
  }
}

void tsmtp::Greet() {
  extensions_.clear();
  SendText("EHLO " + greeting_name_ + "\r\n");
  ReadReply();
  if (reply_code_ >= 200 && reply_code_ <= 299) {
    // The first line greets; each further one names an extension.
    for (std::size_t i = 1; i < reply_lines_.size(); ++i)
      extensions_.push_back(ReplyTextOf(reply_lines_[i]));
    return;
  }
  // A server that does not know EHLO says so with a permanent refusal
  // (500, 502); it is greeted the old way. Anything else ends the dialogue.
  if (reply_code_ < 500 || reply_code_ > 599)
    throw EProtocolError(static_cast<std::uint16_t>(reply_code_), "SMTP", ShownReply(reply_text_));
  SendText("HELO " + greeting_name_ + "\r\n");
  Expect(200, 299);
}

void tsmtp::SendMail() {
  accepted_.clear();
  refused_.clear();
  ClearAfterSentNote();
  // Nothing to send is an error the user hears of, never a quiet success.
  if (recipients_.empty()) throw Exception(texts::kNoRecipients);
  if (EnvelopeSender.empty()) throw Exception(texts::kNoSender);
  if (data_.empty() && !maker_) throw Exception("No message to send");
  Connect();
  try {
    // Every step goes on only on the reply it expects: a server that
    // greets with 554, or answers a command with anything but its success
    // code, gets QUIT and nothing more of the message.
    Expect(200, 299);
    Greet();
    // The message is made for this server: 8-bit text only where it offers
    // 8BITMIME, and then declared with BODY=8BITMIME.
    const bool eight_bit_ok = Offers("8BITMIME");
    WireMessage message = maker_ ? maker_(eight_bit_ok) : WireMessage{SourceOf(data_), HasEightBit(data_)};
    const char* body = message.eight_bit && eight_bit_ok ? " BODY=8BITMIME" : "";
    SendText("MAIL FROM:" + EnvelopeSender + body + "\r\n");
    Expect(200, 299);
    // An address in both To and Cc (or twice in one) is offered once: the
    // server would refuse, or deliver, it twice.
    std::set<std::string> offered;
    auto offer = [this, &offered](const std::string& entry) {
      if (!offered.insert(AddressKey(entry)).second) return;
      SendText("RCPT TO:" + AngleAddress(entry) + "\r\n");
      ReadReply();
      if (reply_code_ >= 200 && reply_code_ < 300)
        accepted_.push_back(entry);
      else if (reply_code_ >= 400 && reply_code_ < 600)
        refused_.push_back({entry, reply_code_, reply_text_});
      else
        throw EProtocolError(static_cast<std::uint16_t>(reply_code_), "SMTP", ShownReply(reply_text_));
    };
    for (const auto& r : recipients_) offer(r);
    for (const auto& c : cc_) offer(c);
    if (accepted_.empty())
      throw EProtocolError(kNoRecipientTakenCode, "SMTP", texts::kRecipientsNotAccepted);
    SendText("DATA\r\n");
    Expect(354, 354);
    // Each line goes to the debug list as it is sent (SendText).
    SendMessageLines(message.lines);
    Expect(200, 299);
    if (MessageTaken) MessageTaken();
    // The server took the message: it is sent, whatever comes after. A
    // server that closes or answers nothing before its goodbye is noted,
    // never a failure (a resend would deliver the message twice).
    try {
      SendText("QUIT\r\n");
      ReadReply();
    } catch (const std::exception& e) {
      NoteAfterSent(e.what());
    }
  } catch (const EProtocolError&) {
    QuitAfterRefusal();
    TTcpIp::Disconnect();
    throw;
  } catch (...) {
    TTcpIp::Disconnect();
    throw;
  }
  TTcpIp::Disconnect();
}

}  // namespace postrel
