#include "server_text.h"

namespace postrel {

std::string ShownReply(std::string_view text) {
  const std::size_t end = text.find_first_of("\r\n");
  if (end != std::string_view::npos) text = text.substr(0, end);
  std::string shown;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A Big5 lead byte takes its trail byte along; a lone one at the end
    // is kept as it is.
    const bool pair = c >= 0x81 && c <= 0xFE && i + 1 < text.size() &&
                      static_cast<unsigned char>(text[i + 1]) >= 0x40;
    const std::size_t width = pair ? 2 : 1;
    if (shown.size() + width > kShownReplyBytes) return shown + "...";
    if (width == 1 && (c < 0x20 || c == 0x7F))
      shown.push_back('?');
    else
      shown.append(text.substr(i, width));
    i += width;
  }
  return shown;
}

std::string SecondsText(int ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000);
  const int tenths = (ms + 99) / 100;  // rounded up: never claims less than waited
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace postrel
