// The window-less program's listing services: the desktop module is loaded
// by the first listing that asks for a file type.
#include "editor/desktop_module.h"

#include "editor/listings/listing_services.h"
#include "platform/dynlib.h"

namespace {

constexpr char kModule[] = "libscrivane-desktop.so";

// The module's services, or none when it cannot be loaded (asked once).
const DesktopServices* loaded_services() {
  static const DesktopServices* services = [] {
    // Never unloaded: Qt keeps state of its own to the end of the run.
    static auto* module = new platform::DynamicLibrary;
    if (!module->open(kModule)) return static_cast<const DesktopServices*>(nullptr);
    const auto get = module->function<const DesktopServices* (*)()>(kDesktopServicesSymbol);
    return get ? get() : nullptr;
  }();
  return services;
}

std::string type_description_on_first_use(std::string_view extension) {
  const DesktopServices* services = loaded_services();
  return services ? services->file_type_description(extension) : std::string();
}

}  // namespace

void install_desktop_services_on_first_use() {
  file_type_description = type_description_on_first_use;
}
