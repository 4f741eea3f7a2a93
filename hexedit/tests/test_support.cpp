/*
 * Puts test files on disk and reads them back. A ScratchFolder owns a fresh directory until its
 * destructor removes it with everything inside. The folder and the sparse file throw when they
 * can't be made, while WriteFile and ReadFile report no failure.
 */
#include "tests/test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/hex_text.h"

namespace octrune::test {

ScratchFolder::ScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so pattern must be
  // writable and then holds the real name.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/octrune-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // Owner rights come back first, since a folder left read-only would keep its entries; ec keeps
  // the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& name) {
  // A file that can't be opened reads as an empty string, just like an empty file.
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Hex(const std::string& digits) { return HexToBytes(digits, false); }

void MakeSparseFile(const std::filesystem::path& name, long long size, const std::string& tail) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + name.string());
  // The length is set first, leaving a hole that reads as zeros; with size 100 and a 4-byte tail,
  // the write starts at 96. A tail longer than size gives a negative offset, which pwrite refuses.
  if (::ftruncate(fd, size) != 0 ||
      ::pwrite(fd, tail.data(), tail.size(), size - static_cast<long long>(tail.size())) !=
          static_cast<ssize_t>(tail.size())) {
    ::close(fd);
    throw std::runtime_error("cannot write " + name.string());
  }
  ::close(fd);
}

}  // namespace octrune::test
