/*
 * Gives the engine its current host, falling back to a static silent one, and defines the host
 * defaults that do real work. The installed pointer is not owned, so reset it before that host is
 * destroyed.
 */
#include "editor/core/host.h"

#include <chrono>
#include <thread>

#include "platform/process.h"

namespace {
EditorHost silent_host;
EditorHost* installed = nullptr;
}  // namespace

EditorHost& editor_host() { return installed ? *installed : silent_host; }
void set_editor_host(EditorHost* host) { installed = host; }

void EditorHost::start_program(const std::vector<std::string>& argv) {
  if (!argv.empty()) platform::start_process(argv, false);
}

int (*frame_message_handler)(unsigned number, const std::string& payload) = nullptr;

void EditorHost::post_frame_message(unsigned number) {
  // The handler runs inside this call and its result is dropped.
  if (frame_message_handler) frame_message_handler(number, "");
}

void EditorHost::pause_without_input(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
