/*
 * Checks and mends text before it becomes a header or a protocol line. A caller that can accept
 * line breaks folds them to blanks first and then refuses what control bytes remain; otherwise
 * RefuseControlBytes throws for them as well.
 */
#include "header_value.h"

#include "postrel_texts.h"
#include "server_text.h"
#include "tcpip.h"

namespace postrel {

namespace {

bool IsControl(char c) {
  // A plain char may be signed: without the cast, Big5 bytes from 0x80 up would be negative and
  // count as below 0x20.
  const auto b = static_cast<unsigned char>(c);
  return (b < 0x20 && b != '\t') || b == 0x7F;
}

}  // namespace

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool HasControlByte(std::string_view text) {
  for (char c : text)
    if (IsControl(c)) return true;
  return false;
}

std::string FoldLineBreaks(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    if (c == '\r' || c == '\n') c = ' ';
  return folded;
}

void RefuseControlBytes(std::string_view what, std::string_view value) {
  if (!HasControlByte(value)) return;
  std::string shown(value);
  for (char& c : shown)
    if (IsControl(c)) c = '?';
  const char* why = HasLineBreak(value) ? texts::kLineBreakInValue : texts::kControlInValue;
  throw Exception(std::string(what) + why + ShownReply(shown));
}

void RefuseControlBytes(std::string_view what, const Lines& values) {
  for (const auto& v : values) RefuseControlBytes(what, v);
}

// "A\r\nB\r\n" passes; "A\nB\r\n", "A\r" and an empty text do not.
bool IsWholeLines(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') return false;
      ++i;
    } else if (text[i] == '\n') {
      return false;
    }
  }
  return text.size() >= 2 && text.substr(text.size() - 2) == "\r\n";
}

}  // namespace postrel
