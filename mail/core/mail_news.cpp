#include "mail_news.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

#include "common/big5.h"
#include "header_value.h"
#include "ip_misc.h"
#include "platform/codec.h"
#include "platform/regular_file.h"
#include "nntp.h"
#include "postrel_texts.h"
#include "smtp.h"
#include "tcpip.h"

namespace postrel {

namespace {

// The longest line SMTP and NNTP servers must take, without its CR LF.
constexpr std::size_t kMaxLineLength = 998;
// The length header lines are folded to where their words allow.
constexpr std::size_t kFoldAt = 78;

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Printable ASCII and blanks: what may stand in a header as it is.
bool IsPlainText(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80 || (c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

// The sender's and the envelope's values and the subject: a line break in
// one of them would add commands or headers, a NUL would cut them, so the
// message does not go. A subject's line breaks alone are folded to blanks.
void RefuseBrokenHeaders(const TMailNews& m) {
  RefuseControlBytes(texts::kWhatSender, m.From);
  RefuseControlBytes(texts::kWhatSender, m.ReplyTo);
  RefuseControlBytes(texts::kWhatReferences, m.References);
  RefuseControlBytes(texts::kWhatSubject, FoldLineBreaks(m.Subject));
}

std::string Base64(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 45) {
    const std::size_t n = std::min<std::size_t>(45, bytes.size() - i);
    out += EncodeLine(1, reinterpret_cast<const unsigned char*>(bytes.data() + i), n);
  }
  return out;
}

// The longest start of a UTF-8 text of at most n bytes that ends between
// characters.
std::size_t Utf8Cut(std::string_view text, std::size_t n) {
  if (text.size() <= n) return text.size();
  std::size_t cut = n;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// Why an attachment cannot be sent ("" when it can): it must open as a
// plain file, without waiting (a FIFO would wait for a writer for ever, a
// device never end), and its first byte must read.
std::string AttachmentProblem(const std::string& path) {
  std::string why;
  const int fd = platform::open_regular_file(path, why);
  if (fd < 0) return why;
  char byte;
  if (::pread(fd, &byte, 1, 0) < 0) why = path + ": " + std::strerror(errno);
  ::close(fd);
  return why;
}

bool HasText(const Lines& body) {
  for (const auto& line : body)
    if (line.find_first_not_of(" \t") != std::string::npos) return true;
  return false;
}

// RFC 2047 words of at most 67 characters each (42 bytes of Big5), so that
// a header name and a word fit one line; never splitting a character.
Lines EncodedWords(std::string_view text, const std::string& charset = "big5") {
  // "=?" charset "?B?" ... "?=" around the base64 text.
  const std::size_t bytes = (67 - 7 - charset.size()) / 4 * 3;
  Lines words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t cut = charset == "big5" ? big5::safe_cut(text.substr(pos), bytes)
                                        : Utf8Cut(text.substr(pos), bytes);
    if (cut == 0) cut = std::min<std::size_t>(2, text.size() - pos);
    words.push_back("=?" + charset + "?B?" + Base64(text.substr(pos, cut)) + "?=");
    pos += cut;
  }
  return words;
}

// RFC 2231 value: charset''%XX for every byte outside the plain set.
std::string ExtendedValue(std::string_view text, const std::string& charset) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = charset + "''";
  for (unsigned char c : text) {
    if (std::isalnum(c) || std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) !=
                               std::string_view::npos) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string Trim(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const std::size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A header text cut before each run of blanks that has a word after it, so
// that the pieces joined again are the text and every piece but the first
// begins with a blank: the places a header may be folded. With quotes, no
// cut falls inside a double-quoted string.
Lines FoldPieces(std::string_view text, bool quotes) {
  Lines pieces;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (quotes && text[i - 1] == '"') quoted = !quoted;
    if (quoted || !IsBlank(text[i]) || IsBlank(text[i - 1])) continue;
    const std::size_t word = text.find_first_not_of(" \t", i);
    if (word == std::string_view::npos) break;
    pieces.emplace_back(text.substr(start, i - start));
    start = i;
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

// "name: " and the pieces, a new line begun before a piece that would take
// the line past 78 characters.
Lines FoldHeader(const std::string& name, const Lines& pieces) {
  Lines lines = {name + ": "};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && lines.back().size() + pieces[i].size() > kFoldAt)
      lines.push_back(pieces[i]);
    else
      lines.back() += pieces[i];
  }
  return lines;
}

bool FitsOnLines(const Lines& lines) {
  for (const auto& line : lines)
    if (line.size() > kMaxLineLength) return false;
  return true;
}

// 64 bits from the system's random source: no two messages, from this
// program or another, may share a Message-ID however close they are sent.
std::uint64_t RandomNumber() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t got = 0;
  while (got < sizeof value) {
    const ssize_t n = ::getrandom(bytes + got, sizeof value - got, 0);
    if (n > 0)
      got += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      break;
  }
  if (got < sizeof value) {
    std::random_device device;
    value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }
  return value;
}

// Reads the lines of a list of segments: fixed lines, or a file whose bytes
// are base64-encoded 45 at a time as they are asked for.
class PartStream {
 public:
  struct Segment {
    Lines lines;
    std::string file;  // non-empty: encode this file
  };
  explicit PartStream(std::vector<Segment> segments) : segments_(std::move(segments)) {}

  bool Next(std::string& line) {
    while (seg_ < segments_.size()) {
      Segment& s = segments_[seg_];
      if (s.file.empty()) {
        if (pos_ < s.lines.size()) {
          line = s.lines[pos_++];
          return true;
        }
      } else {
        if (!file_) Open(s.file);
        // As many bytes as the file had when it was opened, no more: a file
        // that grows while it is sent cannot make the message endless.
        unsigned char block[45];
        const std::size_t n = std::fread(block, 1, std::min<std::size_t>(sizeof block, left_), file_.get());
        if (n > 0) {
          left_ -= n;
          line = EncodeLine(1, block, n);
          return true;
        }
        // One that shrank would go out cut: the send fails instead.
        if (std::ferror(file_.get()) || left_ > 0)
          throw Exception(texts::kAttachmentUnreadable + s.file +
                          (left_ > 0 ? ": changed while it was sent" : ""));
        file_.reset();
      }
      ++seg_;
      pos_ = 0;
    }
    return false;
  }

 private:
  // Opens a plain file without waiting on it, and notes its size.
  void Open(const std::string& path) {
    std::string why;
    const int fd = platform::open_regular_file(path, why);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      if (fd >= 0) ::close(fd);
      throw Exception(texts::kAttachmentUnreadable + why);
    }
    file_.reset(::fdopen(fd, "rb"));
    if (!file_) {
      ::close(fd);
      throw Exception(texts::kAttachmentUnreadable + path);
    }
    left_ = static_cast<std::size_t>(st.st_size);
  }
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::vector<Segment> segments_;
  std::size_t seg_ = 0;
  std::size_t pos_ = 0;
  std::unique_ptr<std::FILE, Closer> file_;
  std::size_t left_ = 0;
};

}  // namespace

Lines EncodeHeader(const std::string& name, const std::string& value, const std::string& charset) {
  const std::string text = FoldLineBreaks(value);
  if (IsAscii(text)) {
    Lines folded = FoldHeader(name, FoldPieces(text, false));
    if (FitsOnLines(folded)) return folded;
  }
  // Encoded words may be cut anywhere, so they fit lines of any text.
  Lines words = EncodedWords(text, IsAscii(text) ? "us-ascii" : charset);
  Lines out;
  for (std::size_t i = 0; i < words.size(); ++i)
    out.push_back((i == 0 ? name + ": " : std::string(" ")) + words[i]);
  return out;
}

Lines AddressField(const std::string& name, const Lines& entries, const std::string& charset) {
  Lines pieces;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Lines words = FoldPieces(EncodeMailbox(Trim(entries[i]), charset), true);
    if (i > 0) words.front().insert(0, " ");
    if (i + 1 < entries.size()) words.back() += ",";
    pieces.insert(pieces.end(), words.begin(), words.end());
  }
  return FoldHeader(name, pieces);
}

std::string EncodeMailbox(const std::string& entry, const std::string& charset) {
  const std::size_t open = entry.find('<');
  if (open == std::string::npos) return entry;
  std::string phrase = Trim(std::string_view(entry).substr(0, open));
  const std::string address = AngleAddress(entry);
  if (phrase.size() >= 2 && phrase.front() == '"' && phrase.back() == '"')
    phrase = phrase.substr(1, phrase.size() - 2);
  if (phrase.empty()) return address;
  std::string shown;
  if (!IsAscii(phrase)) {
    for (const auto& w : EncodedWords(phrase, charset)) shown += (shown.empty() ? "" : " ") + w;
  } else if (phrase.find_first_of("()<>[]:;@\\,.\"") != std::string::npos) {
    shown = Quoted(phrase);
  } else {
    shown = phrase;
  }
  return shown + " " + address;
}

std::int64_t LocalSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm lt{};
  ::localtime_r(&now, &lt);
  return static_cast<std::int64_t>(now) + lt.tm_gmtoff;
}

void TMailNews::BuildHeaders() {
  // From carries the address: a bare display name is joined with ReplyTo.
  std::string from = From;
  if (from.find('@') == std::string::npos && !ReplyTo.empty())
    from = from.empty() ? AngleAddress(ReplyTo) : from + " " + AngleAddress(ReplyTo);
  Lines head = AddressField("From", {from}, Charset);

  // Message-ID: local seconds, a random number and the host name.
  const std::int64_t seconds = LocalSeconds();
  // The name is looked up once: a slow resolver must not slow every message.
  static const std::string host = LocalHostName();
  head.push_back("Message-ID: <" + std::to_string(seconds) + "-" + std::to_string(RandomNumber()) +
                 "@" + host + ">");
  head.push_back("Date: " + InternetDate(std::time(nullptr)));
  for (auto& l : EncodeHeader("Subject", Subject, Charset)) head.push_back(std::move(l));
  outgoing_.insert(outgoing_.begin(), head.begin(), head.end());
  if (!References.empty()) outgoing_.push_back("References: " + References);
  if (!ReplyTo.empty())
    for (auto& l : AddressField("Reply-To", {ReplyTo}, Charset)) outgoing_.push_back(std::move(l));
  outgoing_.insert(outgoing_.end(), Header.begin(), Header.end());
  outgoing_.push_back("");
}

bool TMailNews::MakeContent(bool eight_bit_ok) {
  if (content_) return content_(eight_bit_ok);
  for (const auto& line : Body)
    if (!IsAscii(line)) return true;
  return false;
}

LineSource TMailNews::MessageSource() {
  // Header lines first, then the body (streamed or the Body lines).
  auto state = std::make_shared<std::pair<std::size_t, LineSource>>(0, nullptr);
  return [this, state](std::string& line) {
    if (state->first < outgoing_.size()) {
      line = outgoing_[state->first++];
      return true;
    }
    if (!state->second) state->second = body_source_ ? body_source_ : SourceOf(Body);
    return state->second(line);
  };
}

void TMail::Send() {
  if (!SMTP) throw Exception("No SMTP client");
  if (Recipients.empty()) throw Exception(texts::kNoRecipients);
  if (ReplyTo.empty() && From.find('@') == std::string::npos) throw Exception(texts::kNoSender);
  RefuseControlBytes(texts::kWhatRecipient, Recipients);
  RefuseControlBytes(texts::kWhatCc, CC);
  RefuseControlBytes(texts::kWhatRecipient, DisCloseName);
  RefuseBrokenHeaders(*this);
  RefuseNonAsciiAddresses(texts::kWhatRecipient, Recipients);
  RefuseNonAsciiAddresses(texts::kWhatCc, CC);
  RefuseNonAsciiAddresses(texts::kWhatSender, {ReplyTo.empty() ? From : ReplyTo});
  SMTP->SetRecipients(Recipients);
  SMTP->SetCC(CC);
  // The envelope follows the sender chosen for this message.
  SMTP->EnvelopeSender = AngleAddress(ReplyTo.empty() ? From : ReplyTo);
  // Made once the server has said whether it takes 8-bit text.
  SMTP->SetMessage([this](bool eight_bit_ok) {
    const bool eight_bit = MakeContent(eight_bit_ok);
    // One To and one Cc field, as every mail reader expects.
    outgoing_ = AddressField("To", Disclose_Receipts ? Lines{DisCloseName} : Recipients, Charset);
    if (!CC.empty())
      for (auto& l : AddressField("Cc", CC, Charset)) outgoing_.push_back(std::move(l));
    BuildHeaders();
    return WireMessage{MessageSource(), eight_bit};
  });
  SMTP->SendMail();
  outgoing_.clear();
}

void TNews::Post() {
  if (!NNTP) throw Exception("No NNTP client");
  if (Newsgroups.empty()) throw Exception(texts::kNoNewsGroups);
  // An article needs a sender's address: "From: <>" is no sender.
  if (AngleAddress(ReplyTo) == "<>" && (From.find('@') == std::string::npos || AngleAddress(From) == "<>"))
    throw Exception(texts::kNoSender);
  RefuseControlBytes(texts::kWhatNewsGroup, Newsgroups);
  RefuseControlBytes(texts::kWhatOrganization, FoldLineBreaks(Organization));
  RefuseBrokenHeaders(*this);
  outgoing_.clear();
  std::string groups;
  for (const auto& g : Newsgroups) {
    if (!groups.empty()) groups.push_back(',');
    groups.append(Trim(g));
  }
  outgoing_.push_back("Newsgroups: " + groups);
  if (!Organization.empty())
    for (auto& l : EncodeHeader("Organization", Organization, Charset)) outgoing_.push_back(l);
  // News servers take 8-bit articles.
  MakeContent(true);
  BuildHeaders();
  NNTP->ClearAfterSentNote();
  try {
    NNTP->Login();
    NNTP->SetArticle(MessageSource());
    NNTP->PostArticle();
    if (NNTP->MessageTaken) NNTP->MessageTaken();
  } catch (...) {
    NNTP->TTcpIp::Disconnect();
    outgoing_.clear();
    throw;
  }
  outgoing_.clear();
  // The server took the article: it is posted, whatever its goodbye does.
  try {
    NNTP->Logout();
  } catch (const std::exception& e) {
    NNTP->NoteAfterSent(e.what());
  }
}

TMime::TMime() {
  // The address bytes (network order) read as a little-endian number.
  const std::uint32_t a = LocalAddress();
  const auto* b = reinterpret_cast<const unsigned char*>(&a);
  const std::uint32_t le = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", le);
  boundary_ = std::to_string(LocalSeconds()) + hex + "==";
}

AttachmentName AttachmentNameOf(const std::string& system_path) {
  const std::string tail = FileNameTail(system_path);
  const platform::Converted big5 =
      platform::convert(tail, platform::Codepage::Utf8, platform::Codepage::Big5,
                        platform::Unconvertible::Fail);
  if (big5.ok) return {big5.text, "big5"};
  const platform::Converted utf8 =
      platform::convert(tail, platform::Codepage::Utf8, platform::Codepage::Utf16LE,
                        platform::Unconvertible::Fail);
  // Valid UTF-8 that Big5 cannot hold keeps its own charset; anything else
  // is a name written in Big5 on disk.
  if (utf8.ok) return {tail, "utf-8"};
  return {tail, "big5"};
}

void TMime::ComposeAndSend() {
  if (!Mail) throw Exception("No message to send");
  // An attachment that cannot be read is left out; the rest still goes.
  Skipped.clear();
  SkippedWhy.clear();
  Lines attached;
  for (const auto& path : AttachedFiles) {
    std::string why = AttachmentProblem(path);
    if (why.empty()) {
      attached.push_back(path);
    } else {
      Skipped.push_back(path);
      SkippedWhy.push_back(std::move(why));
    }
  }
  if (!Skipped.empty() && attached.empty() && !HasText(Mail->Body))
    throw Exception(texts::kAttachmentUnreadable + SkippedWhy.front());
  // The text goes as typed where it can: unchanged when it is plain ASCII,
  // as 8-bit text where the transport takes that. A line longer than mail
  // allows (998 bytes) or holding a CR, LF or NUL of its own, or 8-bit text
  // for a transport without 8BITMIME, makes the whole text part base64,
  // which keeps every byte.
  bool unsafe = false, eight_bit_text = false;
  for (const auto& line : Mail->Body) {
    unsafe |= line.size() > kMaxLineLength || HasLineBreak(line) || line.find('\0') != std::string::npos;
    eight_bit_text |= !IsAscii(line);
  }
  Mail->SetContent([this, &attached, unsafe, eight_bit_text](bool eight_bit_ok) {
    const bool base64 = unsafe || (eight_bit_text && !eight_bit_ok);
    const bool eight_bit = eight_bit_text && !base64;
    // The multipart's own encoding is the widest of its parts'.
    Mail->Header = {"MIME-Version: 1.0",
                    "Content-Type: multipart/mixed; boundary=\"" + boundary_ + "\"",
                    eight_bit ? "Content-Transfer-Encoding: 8bit" : "Content-Transfer-Encoding: 7bit"};
    const char* encoding = base64 ? "base64" : eight_bit ? "8bit" : "7bit";
    Lines text = {"--" + boundary_, "Content-Type: text/plain; charset=" + Mail->Charset,
                  std::string("Content-Transfer-Encoding: ") + encoding, ""};
    if (base64) {
      std::string joined;
      for (const auto& line : Mail->Body) joined += line + "\r\n";
      for (std::size_t i = 0; i < joined.size(); i += 45)
        text.push_back(EncodeLine(1, reinterpret_cast<const unsigned char*>(joined.data() + i),
                                  std::min<std::size_t>(45, joined.size() - i)));
    } else {
      text.insert(text.end(), Mail->Body.begin(), Mail->Body.end());
    }
    std::vector<PartStream::Segment> parts;
    parts.push_back({std::move(text), {}});
    for (const auto& path : attached) {
      const AttachmentName name = AttachmentNameOf(path);
      Lines head = {"", "--" + boundary_};
      if (IsPlainText(name.text)) {
        head.push_back("Content-Type: application/octet-stream; name=" + Quoted(name.text));
        head.push_back("Content-Disposition: attachment; filename=" + Quoted(name.text));
      } else {
        // A non-ASCII name (or one with control characters) in both forms
        // mail readers know.
        std::string words;
        for (const auto& w : EncodedWords(name.text, name.charset)) words += w;
        head.push_back("Content-Type: application/octet-stream; name=\"" + words + "\"");
        head.push_back("Content-Disposition: attachment; filename*=" +
                       ExtendedValue(name.text, name.charset));
      }
      head.push_back("Content-Transfer-Encoding: base64");
      head.push_back("");
      parts.push_back({std::move(head), {}});
      parts.push_back({{}, path});
    }
    parts.push_back({{"", "--" + boundary_ + "--"}, {}});
    auto stream = std::make_shared<PartStream>(std::move(parts));
    Mail->SetBodySource([stream](std::string& line) { return stream->Next(line); });
    return eight_bit;
  });
  auto done = [this] {
    Mail->SetContent(nullptr);
    Mail->SetBodySource(nullptr);
  };
  try {
    Mail->Transmit();
  } catch (...) {
    done();
    throw;
  }
  done();
}

}  // namespace postrel
