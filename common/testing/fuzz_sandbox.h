#pragma once
// A folder of the fuzz run's own: a fresh settings folder and the current
// folder, made under the temp folder and removed at exit. Targets whose
// code reads or writes settings, or names files relative to the current
// folder, call this first, so that a run by hand never touches the user's
// own files whatever the inputs say.
#include <stdlib.h>
#include <unistd.h>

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

}  // namespace fuzzing
