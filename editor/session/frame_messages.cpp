#include "editor/session/frame_messages.h"

#include "editor/core/errors.h"
#include "editor/command/input_events.h"
#include "editor/core/messages.h"
#include "editor/document/document_ring.h"
#include "editor/host/mouse_hooks.h"
#include "editor/session/startup.h"
#include "editor/links/save_quit.h"
#include "platform/handover.h"

bool close_requested_by_window = false;

int handle_frame_message(unsigned number, const std::string& payload) {
  switch (number) {
    case WM_INSTANCE_COMMAND:
      // The hand-over opens the named files even while a command waits
      // for a key: it runs inside whatever loop is pumping.
      // The payload is the second start's words, each ended by a NUL; an
      // empty one only brings the running editor to the front.
      if (!payload.empty()) open_handed_over_words(platform::unpack_handover_words(payload));
      return 1;
    case WM_RELEASE_MOUSE_BLOCK:
      release_mouse_block();
      return 1;
    default:
      return 0;
  }
}

void on_timer(int id) {
  if (!current_document) return;
  if (id == IDLE_TIMER_ID) run_idle_tasks();
  else if (id == HINT_TIMER_ID) handle_hint_timer();
}

bool on_frame_close() {
  if (editor_exited) return true;
  close_requested_by_window = true;
  push_button = 0;
  error_number = 0;
  const int r = request_all_quit();
  close_requested_by_window = false;
  if (!editor_exited && (r < 0 || push_button == 2 || error_number != 0)) {
    // The user cancelled, or a quit hook failed: the editor stays.
    report_pending_error();
    return false;
  }
  if (!editor_exited) {
    close_requested_by_window = true;
    exit_editor(-1);
    close_requested_by_window = false;
  }
  return true;
}
