/*
 * Converts between remote paths, FTP addresses and names fit for display or local use. Everything
 * here is pure string work: the login folder, user and host come from the caller, and no
 * connection is needed. join_remote is the shared step by which typed paths and addresses are
 * placed under the login folder, while ftp_address_of goes the other way.
 */
#include "editor/network/ftp_names.h"

bool is_ftp_name(std::string_view name) { return name.substr(0, 6) == "FTP://"; }

std::string join_remote(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // A folder's last byte "\\" may be the second byte of a Big5 character:
  // only "/" counts at its end.
  const bool folder_slash = !out.empty() && out.back() == '/';
  const bool name_slash = !name.empty() && (name.front() == '/' || name.front() == '\\');
  // One of two meeting slashes is dropped: "a/" and "/b" give "a/b". An empty folder or name adds
  // none, so a relative name stays relative.
  if (folder_slash && name_slash) name.remove_prefix(1);
  else if (!folder_slash && !name_slash && !out.empty() && !name.empty()) out += '/';
  out += name;
  return out;
}

std::string normalize_ftp_path(std::string_view path, std::string_view login_folder) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    // A Big5 character's second byte may be "\": it belongs to the character.
    if (static_cast<unsigned char>(c) >= 0x80 && i + 1 < path.size()) {
      // Both bytes are copied at once so the loop never tests the second one. A high byte that
      // ends the path has no partner and is copied alone below.
      out += c;
      out += path[++i];
    } else if (c == '\\' && i + 1 < path.size() && path[i + 1] == '\\') {
      out += "\\\\";
      ++i;
    } else {
      out += c == '\\' ? '/' : c;
    }
  }
  if (!out.empty() && out[0] == '~') {
    std::string_view rest = std::string_view(out).substr(1);
    if (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
    // The inner join makes the login folder end in a slash: with "/home/u", both "~docs" and
    // "~/docs" give "/home/u/docs", and "~" alone gives "/home/u/".
    return join_remote(join_remote(login_folder, "/"), rest);
  }
  return out;
}

std::string ftp_url_to_remote_path(std::string_view address, std::string_view user, std::string_view host,
                                   std::string_view login_folder) {
  const std::string prefix = "FTP://" + std::string(user) + "@" + std::string(host);
  if (address.substr(0, prefix.size()) != prefix) return {};
  std::string_view rest = address.substr(prefix.size());
  if (!rest.empty() && rest.front() == '/') {
    // "FTP://u@h//etc" names the folder /etc outside the login folder.
    if (rest.size() > 1 && rest[1] == '/') return std::string(rest.substr(1));
  }
  // A single leading slash is only the separator after the host: "/docs" in "/home/u" becomes
  // "/home/u/docs".
  return join_remote(login_folder, rest);
}

std::string ftp_address_of(std::string_view remote_path, std::string_view user, std::string_view host,
                           std::string_view login_folder) {
  std::string_view rest = remote_path;
  std::string_view base = login_folder;
  while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
  // The root needs its own case, because its slash is also the separator the test below looks for
  // after the base.
  if (base == "/") {
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  } else if (rest.substr(0, base.size()) == base &&
             (rest.size() == base.size() || rest[base.size()] == '/')) {
    // The login folder must end at a part boundary: with "/home/u", "/home/u/a" shortens to "a",
    // but "/home/user/a" stays whole and gets the double slash that ftp_url_to_remote_path reads
    // as absolute.
    rest.remove_prefix(base.size());
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  }
  // A path outside the login folder stays whole, its own "/" included.
  return "FTP://" + std::string(user) + "@" + std::string(host) + "/" + std::string(rest);
}

std::string remote_base_name(std::string_view remote_path) {
  // The last "/" or "\\" that is not the second byte of a Big5 character.
  std::size_t start = 0;
  for (std::size_t i = 0; i < remote_path.size(); ++i) {
    if (static_cast<unsigned char>(remote_path[i]) >= 0x80 && i + 1 < remote_path.size()) {
      ++i;
      continue;
    }
    if (remote_path[i] == '/' || remote_path[i] == '\\') start = i + 1;
  }
  std::string base(remote_path.substr(start));
  // A path ending in a separator leaves nothing after it, so "a/b/" yields an empty result, not
  // "b".
  if (base.empty() || base == "." || base == "..") return {};
  return base;
}

std::string shown_remote_name(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    // Unsigned, so that Big5 bytes from 0x80 up do not compare as negative and pass for control
    // bytes.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      shown += '^';
      // Flipping bit 0x40 gives the caret letter: 0x0D becomes 0x4D, "M", and 0x7F becomes 0x3F,
      // "?". A "^" already in the name is not marked, so the result cannot be turned back by
      // itself.
      shown += static_cast<char>(b ^ 0x40);
    } else {
      shown += c;
    }
  }
  return shown;
}
