#pragma once
// What a shell command prints on its standard output, for tests that run a
// program (or a helper such as xclip) and read what it wrote.
#include <cstdio>
#include <string>

inline std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}
