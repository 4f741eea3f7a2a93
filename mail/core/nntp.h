#pragma once
// NNTP client: posts one article (MODE READER, POST, QUIT).
#include <string>

#include "lines.h"
#include "tcpip.h"

namespace postrel {

class TNNTPX : public TTcpIp {
 public:
  TNNTPX();
  ~TNNTPX() override;

  void SetArticle(const Lines& lines);
  void SetArticle(LineSource source);
  void Connect() override { Login(); }
  void Disconnect() override { Logout(); }
  void Login();
  void Logout();
  void PostArticle();
  void ReadReply();
  // Logs in and out again: tells whether the server takes a connection.
  void CheckConnection();

  int ReplyCode() const { return reply_code_; }
  const std::string& ReplyText() const { return reply_text_; }

 private:
  // Fails (EProtocolError with the server's answer) unless the last reply
  // has this code.
  void ExpectReply(int code) const;

  int reply_code_ = 0;
  std::string reply_text_;
  Lines article_;
  LineSource source_;
};

}  // namespace postrel
