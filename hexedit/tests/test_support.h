#pragma once
// A private scratch folder per test and small file helpers.
#include <filesystem>
#include <string>

namespace octrune::test {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& name, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& name);
// Bytes written as "12 34 ab" -> "\x12\x34\xab".
std::string Hex(const std::string& digits);
// A sparse file of size bytes whose only data is tail at its very end.
void MakeSparseFile(const std::filesystem::path& name, long long size, const std::string& tail);

}  // namespace octrune::test
