#include "nntp.h"

#include "postrel_texts.h"
#include "reply.h"
#include "server_text.h"

namespace postrel {

TNNTPX::TNNTPX() : TTcpIp(119) {}

TNNTPX::~TNNTPX() {
  // A connection still held gets a proper log-out; a failing one is dropped.
  if (Socket() >= 0) {
    try {
      Logout();
    } catch (...) {
    }
  }
}

void TNNTPX::SetArticle(const Lines& lines) {
  article_ = lines;
  source_ = nullptr;
}

void TNNTPX::SetArticle(LineSource source) {
  article_.clear();
  source_ = std::move(source);
}

void TNNTPX::ReadReply() {
  const std::string line = ReadReplyLines(ReplyForm::OneLine);
  const int code = ReplyCodeOf(line);
  reply_code_ = code < 0 ? 999 : code;
  reply_text_ = code < 0 ? line : ReplyTextOf(line);
  if (reply_code_ > 399)
    throw EProtocolError(static_cast<std::uint16_t>(reply_code_), "NNTP", ShownReply(reply_text_));
}

void TNNTPX::Login() {
  TTcpIp::Connect();
  try {
    ReadReply();
    SendText("MODE READER\r\n");
    try {
      ReadReply();
    } catch (const EProtocolError&) {
      // Servers that do not know MODE READER still take posts.
    }
  } catch (...) {
    // A server that failed the greeting gets no log-out later.
    TTcpIp::Disconnect();
    throw;
  }
}

void TNNTPX::Logout() {
  try {
    SendText("QUIT\r\n");
    ReadReply();
  } catch (...) {
    TTcpIp::Disconnect();
    throw;
  }
  TTcpIp::Disconnect();
}

void TNNTPX::ExpectReply(int code) const {
  if (reply_code_ != code)
    throw EProtocolError(static_cast<std::uint16_t>(reply_code_), "NNTP", ShownReply(reply_text_));
}

void TNNTPX::PostArticle() {
  SendText("POST\r\n");
  ReadReply();
  // Only 340 invites the article: after any other answer its lines would
  // reach the server as commands.
  ExpectReply(340);
  SendMessageLines(source_ ? source_ : SourceOf(article_), [this](const std::string& line) {
    if (line == "..") DebugLine(texts::kDebugWrittenDots, "");
    else DebugLine(texts::kDebugWritten, line);
  });
  ReadReply();
  // Only 240 says the article was posted; the message is kept otherwise.
  ExpectReply(240);
}

void TNNTPX::CheckConnection() {
  Login();
  Logout();
}

}  // namespace postrel
