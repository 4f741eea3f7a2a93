#pragma once
// A folder of the fuzz run's own: a fresh settings folder and the current
// folder, made under the temp folder and removed at exit. Targets whose
// code reads or writes settings, or names files relative to the current
// folder, call this first, so that a run by hand never touches the user's
// own files whatever the inputs say.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzing {

inline std::filesystem::path enter_sandbox() {
  namespace fs = std::filesystem;
  static fs::path root;
  if (!root.empty()) return root;
  std::string pattern = (fs::temp_directory_path() / "scrivane-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  root = pattern;
  fs::create_directories(root / "home");
  fs::create_directories(root / "cwd");
  ::setenv("SCRIVANE_HOME", (root / "home").c_str(), 1);
  if (::chdir((root / "cwd").c_str()) != 0) std::abort();
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  });
  return root;
}

// Writes one input whole as the file at path, in place of the last one,
// with plain system calls: a stream per input costs the run more than the
// code it feeds.
inline void write_input(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace fuzzing
