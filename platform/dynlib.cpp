/*
 * Wraps one dlopen handle owned by a single object: open() drops whatever was loaded before, a
 * move empties the source, and the destructor closes. A failure leaves its text in error_, which
 * open() clears first but a successful symbol() does not. Addresses from symbol() must not be used
 * once the handle is closed.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

#include <utility>

#include "platform/folders.h"

namespace platform {

DynamicLibrary::~DynamicLibrary() { close(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool DynamicLibrary::open(std::string_view name) {
  close();
  error_.clear();
  if (name.empty()) {
    error_ = "no library name";
    return false;
  }
  std::string path(name);
  if (path.find('/') == std::string::npos) {
    if (fs::path found = find_in_folder(program_folder(), name); !found.empty()) path = found.string();
  }
  dlerror();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = why ? why : "cannot load " + path;
    return false;
  }
  return true;
}

void DynamicLibrary::close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

void* DynamicLibrary::symbol(std::string_view name) const {
  if (!handle_) {
    error_ = "no library loaded";
    return nullptr;
  }
  // A symbol's address may itself be null, so failure is told by dlerror() alone; this call drops
  // any older message.
  dlerror();
  void* address = dlsym(handle_, std::string(name).c_str());
  if (const char* why = dlerror()) {
    error_ = why;
    return nullptr;
  }
  return address;
}

}  // namespace platform
