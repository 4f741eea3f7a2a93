/*
 * Maps a whole regular file into memory and keeps its descriptor open beside the map, so an empty
 * file still counts as open, with a null data pointer and size 0.
 */
#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orthel {

bool MappedFile::open(const std::filesystem::path& path, bool writable) {
  close();
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<std::size_t>(st.st_size);
  if (size_ == 0) return true;  // an empty file maps to nothing
  void* p = mmap(nullptr, size_, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    // fd_ is already set, so close() releases the descriptor; data_ is still null, so nothing is
    // unmapped.
    close();
    return false;
  }
  data_ = static_cast<std::uint8_t*>(p);
  return true;
}

void MappedFile::close() {
  if (data_ != nullptr) munmap(data_, size_);
  if (fd_ >= 0) ::close(fd_);
  data_ = nullptr;
  size_ = 0;
  fd_ = -1;
}

}  // namespace orthel
