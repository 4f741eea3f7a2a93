#include "export/core/text_encoding.h"

#include "export/core/connection_string.h"
#include "platform/codec.h"
#include "platform/paths.h"

namespace dabrix {

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (c < 0x80) extra = 0;
    else if (c >= 0xC2 && c <= 0xDF) extra = 1;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3;
    else return false;
    if (extra > 0 && i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

std::string text_to_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  // Through the lossless mapping, so that user-defined characters and bytes
  // that begin no character come back as they went when the text is
  // written out in Big5 again.
  return platform::big5_to_utf8(s);
}

std::string big5_from_latin1(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
      bytes += static_cast<char>((c & 0x03) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      ++i;
    } else {
      return std::string(utf8);
    }
  }
  return platform::big5_to_utf8(bytes);
}

std::string path_to_system(std::string_view path) {
  if (is_valid_utf8(path)) return std::string(path);
  // A file or folder named in Big5 bytes is that file, as the editor finds it.
  return platform::name_to_system(path);
}

std::string connection_to_system(std::string_view connection) {
  if (is_valid_utf8(connection)) return std::string(connection);
  std::string out;
  bool first = true;
  for (const std::string_view part : connection_parts(connection)) {
    if (!first) out += ';';
    first = false;
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      out += text_to_utf8(part);
    } else {
      out += text_to_utf8(part.substr(0, eq + 1));
      out += path_to_system(part.substr(eq + 1));
    }
  }
  return out;
}

}  // namespace dabrix
