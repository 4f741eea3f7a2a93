#include "document_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "picture_lookup.h"
#include "platform/regular_file.h"

namespace prentis {

namespace fs = std::filesystem;

FileIdentity identity_of(const fs::path& name) {
  struct stat st {};
  if (name.empty() || ::stat(name.c_str(), &st) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string full_name(const std::string& name) {
  // Most names are full already: from the root, with neither an empty
  // part nor "." nor "..".
  bool plain = name.size() > 1 && name.front() == '/';
  for (std::size_t at = 1; plain && at <= name.size();) {
    const std::size_t end = std::min(name.find('/', at), name.size());
    const std::string_view part = std::string_view(name).substr(at, end - at);
    plain = !part.empty() && part != "." && part != "..";
    at = end + 1;
  }
  if (plain) return name;
  std::error_code ec;
  const fs::path absolute = fs::absolute(name, ec);
  return ec ? name : absolute.lexically_normal().string();
}

ReadFile read_document_file(const fs::path& name, std::size_t max_bytes,
                            const std::vector<fs::path>& allowed) {
  ReadFile out;
  const int fd = name.empty() ? -1 : platform::open_regular_file(name, out.error);
  if (fd < 0) {
    // A name that reaches nothing cannot be opened; one that reaches
    // something other than a plain file, or a file this user may not read,
    // is refused with the reason.
    const bool nothing = name.empty() || errno == ENOENT || errno == ENOTDIR;
    out.refusal = nothing ? FileRefusal::CannotOpen : FileRefusal::Unreadable;
    return out;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0)
    out.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  const auto too_large = [&] {
    out.error = name.string() + ": larger than " + std::to_string(max_bytes) + " bytes";
    out.refusal = FileRefusal::Unreadable;
  };
  if (!allowed.empty()) {
    // The folder check is made on the file that was opened, so a link
    // changed after the check cannot lead anywhere else.
    std::error_code ec;
    const fs::path opened = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (ec || !picture_path_allowed(opened, allowed)) {
      ::close(fd);
      out.refusal = FileRefusal::NotAllowed;
      out.error = name.string() + ": outside the spool folder and the program's folders";
      return out;
    }
  }
  // Refused by its size before anything is read.
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
    ::close(fd);
    too_large();
    return out;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      out.error = name.string() + ": " + std::strerror(errno);
      out.refusal = FileRefusal::Unreadable;
      break;
    }
    if (got == 0) break;
    if (out.bytes.size() + static_cast<std::size_t>(got) > max_bytes) {
      too_large();  // it grew while it was read
      break;
    }
    out.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (out.refusal != FileRefusal::None) out.bytes.clear();
  return out;
}

}  // namespace prentis
