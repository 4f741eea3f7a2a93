/*
 * Converts text, file names and server names between the window's QString and the bytes the rest
 * of the program works with. Q and B5 convert the text itself, AttachmentFile and ShownName build
 * on them for paths, and AttachmentRefusal judges the file that AttachmentFile settles on.
 * SplitHostPort stands apart and works on plain strings.
 */
#include "program.h"

#include <sys/stat.h>

#include <QStringDecoder>
#include <cstdlib>

#include "mail/core/ip_misc.h"
#include "platform/codec.h"
#include "platform/paths.h"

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
  const std::string system = platform::name_to_system(B5(shown));
  if (system != utf8 && exists(system)) return system;
  // With neither spelling on the disk the UTF-8 name goes back, so a result does not prove that
  // the file exists.
  return utf8;
}

QString AttachmentRefusal(const QString& shown) {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder is refused like the folder.
  if (::stat(AttachmentFile(shown).c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) return QStringLiteral("不可以加入目錄");
  if (!S_ISREG(st.st_mode)) return QStringLiteral("不可以加入裝置或管道 (不是一般檔案)");
  return {};
}

QString ShownName(const std::string& system_name) {
  QString shown;
  std::size_t at = 0;
  for (;;) {
    // Cutting at '/' (0x2F) cannot split a Big5 character, whose second byte is 0x40 or above. A
    // trailing slash leaves an empty last part and so is kept.
    const std::size_t slash = system_name.find('/', at);
    const std::string part = system_name.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    // A new decoder for each part keeps an error in one folder name from sending the next part
    // through Big5.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString as_utf8 = utf8(QByteArray::fromStdString(part));
    shown += utf8.hasError() ? Q(part) : as_utf8;
    if (slash == std::string::npos) return shown;
    shown += '/';
    at = slash + 1;
  }
}

// Host and port are set before the port name is checked, so on false the port is still the
// default. "::1" has its first colon at 0 and its last at 1, so it is all host; "[::1]:2525"
// closes at 4, giving host "::1" and port 2525.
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
