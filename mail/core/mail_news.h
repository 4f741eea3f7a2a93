#pragma once
// Message composition: RFC 822 headers, the MIME multipart wrapping with
// base64 attachments, and the hand-over to the SMTP or NNTP client.
#include <cstdint>
#include <functional>
#include <string>

#include "lines.h"

namespace postrel {

class tsmtp;
class TNNTPX;

// A header text as it goes on the wire: ASCII folded before blanks into
// lines of at most 78 characters where its words allow (never more than
// 998), other text (in charset: "big5" or "utf-8") or an ASCII word too
// long for any line as RFC 2047 encoded words, one to a line; a CR or LF
// in the text becomes a blank.
Lines EncodeHeader(const std::string& name, const std::string& text, const std::string& charset = "big5");
// "name <addr>" with the name encoded when it is not plain ASCII.
std::string EncodeMailbox(const std::string& entry, const std::string& charset = "big5");
// One address header field ("To", "Cc", "From") naming every entry,
// separated by commas and folded between addresses (or the words of a
// name) so that lines keep to 78 characters where the addresses allow.
Lines AddressField(const std::string& name, const Lines& entries, const std::string& charset = "big5");

class TMailNews {
 public:
  virtual ~TMailNews() = default;

  Lines Header;
  std::string Sender;  // not used
  // The sender's display name, or a whole "name <address>" entry.
  std::string From;
  Lines Body;
  std::string Subject;
  std::string References;
  // The sender's address ("<addr>"); also the envelope sender of a mail.
  std::string ReplyTo;
  std::string SignFilename;  // not used
  // What the text (subject, names, body) is written in: "big5", or
  // "utf-8" for text that Big5 cannot carry or strict readers not decode.
  std::string Charset = "big5";

  // Transmits the message (mail or article). Raises on every failure.
  virtual void Transmit() { BuildHeaders(); }
  // Streams the body in place of Body for one transmission (attachments).
  void SetBodySource(LineSource source) { body_source_ = std::move(source); }
  // Lays the content out for the transport once it is known (eight_bit_ok:
  // it carries 8-bit text): sets Header and the body source, and returns
  // whether the content holds 8-bit text. Without one, Body goes as it is.
  using ContentMaker = std::function<bool(bool eight_bit_ok)>;
  void SetContent(ContentMaker maker) { content_ = std::move(maker); }

  // The header block and body as they go out, for the last BuildHeaders.
  const Lines& Outgoing() const { return outgoing_; }

 protected:
  void BuildHeaders();
  // Runs the content maker (see SetContent); whether the content is 8-bit.
  bool MakeContent(bool eight_bit_ok);
  // The whole message: the outgoing header lines, then the body.
  LineSource MessageSource();

  Lines outgoing_;
  LineSource body_source_;
  ContentMaker content_;
};

class TMail : public TMailNews {
 public:
  tsmtp* SMTP = nullptr;
  bool Disclose_Receipts = false;
  std::string DisCloseName;
  Lines Recipients;
  Lines CC;

  void Transmit() override { Send(); }
  void Send();
};

class TNews : public TMailNews {
 public:
  TNNTPX* NNTP = nullptr;
  Lines Newsgroups;
  std::string Organization;

  void Transmit() override { Post(); }
  void Post();
};

class TMime {
 public:
  TMime();

  TMailNews* Mail = nullptr;
  Lines AttachedFiles;

  const std::string& Boundary() const { return boundary_; }
  // Wraps the message of Mail and transmits it; Mail's Body is left as it
  // was. AttachedFiles are the names the system opens. An attachment that
  // cannot be read is left out and listed in Skipped; only a message left
  // with neither text nor an attachment fails, before any connection.
  void ComposeAndSend();
  // The attachments the last ComposeAndSend left out, and why, each in
  // the same place (the file's name and the reason).
  Lines Skipped;
  Lines SkippedWhy;

 private:
  std::string boundary_;
};

// The name an attachment goes by in the message, from the system's name of
// the file: Big5 when the name converts (a Big5 name on disk is taken as it
// stands), else the UTF-8 name with charset "utf-8".
struct AttachmentName {
  std::string text;
  std::string charset;  // "big5" or "utf-8"
};
AttachmentName AttachmentNameOf(const std::string& system_path);

// Seconds since 1970 of the local clock (no zone correction).
std::int64_t LocalSeconds();

}  // namespace postrel
