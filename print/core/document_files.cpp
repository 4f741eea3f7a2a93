#include "document_files.h"

#include <sys/stat.h>
#include <unistd.h>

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

ReadFile read_document_file(const fs::path& name, std::size_t max_bytes,
                            const std::vector<fs::path>& allowed) {
  ReadFile out;
  const int fd = platform::open_regular_file(name, out.error);
  if (fd < 0) {
    // A name that reaches something other than a plain file is refused; one
    // that reaches nothing, or nothing this user may open, cannot be opened.
    std::error_code ec;
    const fs::file_status status = fs::status(name, ec);
    const bool other = !ec && fs::exists(status) && !fs::is_regular_file(status);
    out.refusal = other ? FileRefusal::Unreadable : FileRefusal::CannotOpen;
    return out;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0)
    out.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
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
      out.error = name.string() + ": larger than " + std::to_string(max_bytes) + " bytes";
      out.refusal = FileRefusal::Unreadable;
      break;
    }
    out.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (out.refusal != FileRefusal::None) out.bytes.clear();
  return out;
}

}  // namespace prentis
