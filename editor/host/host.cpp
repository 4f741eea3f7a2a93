/*
 * Until a host is installed, or after null is set, silent_host answers.
 */
#include "editor/host/host.h"

namespace {
EditorHost silent_host;
EditorHost* installed = nullptr;
}  // namespace

EditorHost& editor_host() { return installed ? *installed : silent_host; }
void set_editor_host(EditorHost* host) { installed = host; }
