/*
 * Cuts a connection string into parts and keys; the parts are views, so the caller's text must
 * outlive them.
 */
#include "export/core/connection_string.h"

#include <algorithm>

namespace dabrix {

std::vector<std::string_view> connection_parts(std::string_view connection) {
  std::vector<std::string_view> parts;
  // With <=, a trailing semicolon still yields its empty part: "A=1;" gives "A=1" and "".
  for (std::size_t at = 0; at <= connection.size();) {
    std::size_t end = connection.find(';', at);
    if (end == std::string_view::npos) end = connection.size();
    parts.push_back(connection.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

std::string connection_key(std::string_view part) {
  std::string key(part.substr(0, part.find('=')));
  key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
  return key;
}

}  // namespace dabrix
