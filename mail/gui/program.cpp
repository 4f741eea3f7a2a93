#include "program.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/codec.h"

namespace postrel {

QString Q(const std::string& big5) { return QString::fromStdString(platform::big5_to_utf8(big5)); }

std::string B5(const QString& text) { return platform::utf8_to_big5(text.toStdString()); }

std::string AttachmentFile(const QString& shown) {
  auto exists = [](const std::string& name) {
    struct stat st{};
    return ::stat(name.c_str(), &st) == 0;
  };
  const std::string utf8 = shown.toStdString();
  if (exists(utf8)) return utf8;
  const std::string big5 = B5(shown);
  if (big5 != utf8 && exists(big5)) return big5;
  return utf8;
}

void SplitHostPort(const std::string& text, std::uint16_t default_port, std::string& host,
                   std::uint16_t& port) {
  host = text;
  port = default_port;
  std::size_t colon = text.rfind(':');
  if (!text.empty() && text.front() == '[') {
    // "[address]" or "[address]:port"
    const std::size_t close = text.find(']');
    if (close == std::string::npos) return;
    host = text.substr(1, close - 1);
    if (close + 1 >= text.size() || text[close + 1] != ':') return;
    colon = close + 1;
  } else if (colon != std::string::npos && text.find(':') != colon) {
    return;  // a bare IPv6 address: its colons name no port
  }
  if (colon == std::string::npos || colon + 1 >= text.size()) return;
  const std::string digits = text.substr(colon + 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return;
  const long n = std::strtol(digits.c_str(), nullptr, 10);
  if (n <= 0 || n > 65535) return;
  if (text.front() != '[') host = text.substr(0, colon);
  port = static_cast<std::uint16_t>(n);
}

}  // namespace postrel
