#include "header_value.h"

#include "postrel_texts.h"
#include "server_text.h"
#include "tcpip.h"

namespace postrel {

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string FoldLineBreaks(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    if (c == '\r' || c == '\n') c = ' ';
  return folded;
}

void RefuseLineBreak(std::string_view what, std::string_view value) {
  if (!HasLineBreak(value)) return;
  std::string shown(value);
  for (char& c : shown)
    if (c == '\r' || c == '\n') c = '?';
  throw Exception(std::string(what) + texts::kLineBreakInValue + ShownReply(shown));
}

void RefuseLineBreaks(std::string_view what, const Lines& values) {
  for (const auto& v : values) RefuseLineBreak(what, v);
}

bool IsWholeLines(std::string_view text) {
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
