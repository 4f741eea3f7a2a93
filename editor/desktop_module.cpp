// libscrivane-desktop.so: the Qt side of the listings' desktop services.
#include "editor/desktop_module.h"

#include "editor/listings/qt/listing_desktop.h"

extern "C" __attribute__((visibility("default"))) const DesktopServices* scrivane_desktop_services() {
  static const DesktopServices services{mime_type_description};
  return &services;
}
