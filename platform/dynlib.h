#pragma once
// Loading our shared libraries by name and looking up their exports.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  // A bare name ("libtranzel.so") is looked up in the program folder first
  // (exact name, then without regard to case), then where the system looks.
  bool open(std::string_view name);
  void close();
  bool is_open() const { return handle_ != nullptr; }
  void* symbol(std::string_view name) const;
  template <class F> F function(std::string_view name) const {
    return reinterpret_cast<F>(symbol(name));
  }
  const std::string& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  mutable std::string error_;
};

}  // namespace platform
