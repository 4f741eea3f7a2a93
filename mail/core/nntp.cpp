#include "nntp.h"

#include "postrel_texts.h"
#include "reply.h"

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

void TNNTPX::DebugLine(std::string_view prefix, std::string_view line) {
  if (!Debug) return;
  try {
    std::string text(prefix);
    text.append(line);
    Debug(text);
  } catch (...) {
  }
}

void TNNTPX::ReadReply() {
  const std::string line = ReadLine();
  DebugLine(texts::kDebugReply, line);
  ThrowIfGone(*this, line);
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

void TNNTPX::PostArticle() {
  SendText("POST\r\n");
  ReadReply();
  LineSource next = source_ ? source_ : SourceOf(article_);
  std::string line;
  while (next(line)) {
    if (!line.empty() && line[0] == '.') {
      line.insert(line.begin(), '.');
      if (line == "..") DebugLine(texts::kDebugWrittenDots, "");
      else DebugLine(texts::kDebugWritten, line);
    } else {
      DebugLine(texts::kDebugWritten, line);
    }
    line += "\r\n";
    SendText(line);
  }
  SendText(".\r\n");
  ReadReply();
}

void TNNTPX::CheckConnection() {
  Login();
  Logout();
}

}  // namespace postrel
