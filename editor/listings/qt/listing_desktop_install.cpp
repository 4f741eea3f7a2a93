// Installs the Qt desktop services for the windowed program; the services
// themselves stay in listing_desktop.cpp, which the desktop module shares
// without the engine.
#include "editor/listings/listing_services.h"
#include "editor/listings/qt/listing_desktop.h"

void install_listing_services() {
  file_type_description = mime_type_description;
}
