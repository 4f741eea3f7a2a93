#include "program.h"

#include <cstdlib>

#include "platform/codec.h"

namespace postrel {

QString Q(const std::string& big5) { return QString::fromStdString(platform::big5_to_utf8(big5)); }

std::string B5(const QString& text) { return platform::utf8_to_big5(text.toStdString()); }

void SplitHostPort(const std::string& text, std::uint16_t default_port, std::string& host,
                   std::uint16_t& port) {
  host = text;
  port = default_port;
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return;
  const std::string digits = text.substr(colon + 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return;
  const long n = std::strtol(digits.c_str(), nullptr, 10);
  if (n <= 0 || n > 65535) return;
  host = text.substr(0, colon);
  port = static_cast<std::uint16_t>(n);
}

}  // namespace postrel
