#include "program.h"

#include <sys/stat.h>

#include <cstdlib>

#include "mail/core/ip_misc.h"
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

bool SplitHostPort(const std::string& text, std::uint16_t default_port, std::string& host,
                   std::uint16_t& port) {
  host = text;
  port = default_port;
  std::size_t colon = text.rfind(':');
  if (!text.empty() && text.front() == '[') {
    // "[address]" or "[address]:port"
    const std::size_t close = text.find(']');
    if (close == std::string::npos) return true;
    host = text.substr(1, close - 1);
    if (close + 1 >= text.size() || text[close + 1] != ':') return true;
    colon = close + 1;
  } else if (colon == std::string::npos || text.find(':') != colon) {
    return true;  // no port, or a bare IPv6 address whose colons name none
  } else {
    host = text.substr(0, colon);
  }
  if (colon + 1 >= text.size()) return true;  // "host:" names no port
  const std::uint16_t named = ServicePort(text.substr(colon + 1));
  if (named == 0) return false;
  port = named;
  return true;
}

}  // namespace postrel
