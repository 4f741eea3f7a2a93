/*
 * Converts between the values of [who am i] and Identity structs. Reading splits a value at its
 * plain "/" first and unescapes each piece afterwards, so an escaped slash never acts as a
 * separator; writing escapes each piece before joining them.
 */
#include "identity.h"

#include "platform/profile.h"

namespace postrel {

namespace {

// Neither "/" (0x2F) nor "%" (0x25) can be the second byte of a Big5
// character, so escaping them byte by byte never cuts a character.
std::string Escape(const std::string& piece) {
  std::string out;
  for (char c : piece) {
    if (c == '%')
      out += "%25";
    else if (c == '/')
      out += "%2F";
    else
      out += c;
  }
  return out;
}

std::string Unescape(const std::string& piece) {
  std::string out;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    // One pass, never rescanned: "%252F" gives "%2F", not "/". A "%" that starts neither code
    // stays as it is, so "50%" reads back unchanged.
    if (piece[i] == '%' && i + 2 < piece.size()) {
      const std::string code = piece.substr(i + 1, 2);
      if (code == "25" || code == "2F" || code == "2f") {
        out += code == "25" ? '%' : '/';
        i += 2;
        continue;
      }
    }
    out += piece[i];
  }
  return out;
}

}  // namespace

Identity ParseIdentity(const std::string& name, const std::string& value) {
  Identity id;
  id.name = name;
  Lines pieces;
  std::size_t start = 0;
  for (;;) {
    const auto slash = value.find('/', start);
    // For the last piece slash is npos; the count is then larger than what is left and substr
    // stops at the end.
    const std::string piece = value.substr(start, slash - start);
    if (!piece.empty()) pieces.push_back(Unescape(piece));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // An empty value, or one of slashes alone, yields the name only; front() and begin() + 1 below
  // need at least one piece.
  if (pieces.empty()) return id;
  id.reply_address = pieces.front();
  id.signature.assign(pieces.begin() + 1, pieces.end());
  return id;
}

std::string FormatIdentityValue(const Identity& id) {
  std::string value = Escape(id.reply_address);
  for (const auto& line : id.signature) value += "/" + Escape(line);
  return value;
}

std::vector<Identity> LoadIdentityList(const std::string& ini) {
  std::vector<Identity> list;
  for (const auto& key : platform::profile_key_names("who am i", ini))
    list.push_back(ParseIdentity(key, platform::get_profile_string("who am i", key, "", ini)));
  return list;
}

}  // namespace postrel
