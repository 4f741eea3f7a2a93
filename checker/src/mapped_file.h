#pragma once
// A read-only (or shared writable) memory map of a whole file, used for the
// dictionary files that stay on disk while a table is locked.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace orthel {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { close(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // writable maps the file shared, so stores reach the file.
  bool open(const std::filesystem::path& path, bool writable = false);
  void close();
  bool is_open() const { return fd_ >= 0; }
  const std::uint8_t* data() const { return data_; }
  std::uint8_t* writable_data() { return data_; }
  std::size_t size() const { return size_; }

 private:
  int fd_ = -1;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace orthel
