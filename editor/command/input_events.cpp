/*
 * Carries key codes and other platform events from the event queue to the pending-key store, the
 * idle work or the quit flag, and reads keys back out for the dispatcher. A read goes down in
 * layers: read_next_key waits in wait_for_event, which repeats poll_event, which asks the playback
 * first and then the keyboard through key_service. The shared in_key_read decides whether
 * key_service may block, so poll_event and read_next_key save it and put it back. A key code of 0
 * means no key at every layer.
 */
#include "editor/command/input_events.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "editor/command/command_table.h"
#include "editor/core/errors.h"
#include "editor/core/host.h"
#include "editor/command/interpreter.h"
#include "editor/command/key_table.h"
#include "editor/core/messages.h"
#include "editor/command/timer_macros.h"
#include "editor/command/variables.h"
#include "editor/command/screen_hooks.h"
#include "platform/events.h"

namespace {

bool is_key_event(const platform::Event& e) { return e.type == platform::EventType::Key; }

// Events of other types, and timers with another id, are used up here without effect, so a mouse
// press that must be noticed has to be peeked at before it is pumped.
void handle_event(const platform::Event& e) {
  switch (e.type) {
    case platform::EventType::Key: store_pending_key(static_cast<KeyCode>(e.code)); break;
    case platform::EventType::Timer:
      if (static_cast<int>(e.code) == IDLE_TIMER_ID) run_idle_tasks();
      break;
    case platform::EventType::Quit: quit_requested = true; break;
    default: break;
  }
}

}  // namespace

void post_key_code(KeyCode code) {
  if (code == 0) return;
  platform::Event e;
  e.type = platform::EventType::Key;
  e.code = code;
  platform::event_queue().push(e);
}

KeyCode post_keyboard_message(KeyMessage message, int wparam, unsigned key_data) {
  KeyCode code = 0;
  switch (message) {
    case KeyMessage::KeyDown: code = translate_keydown(wparam, key_data); break;
    case KeyMessage::KeyUp: code = translate_keyup(wparam, key_data); break;
    case KeyMessage::SysKeyDown: code = translate_syskeydown(wparam, key_data); break;
    case KeyMessage::SysKeyUp: code = translate_syskeyup(wparam, key_data); break;
    case KeyMessage::Char: code = translate_char(wparam, key_data); break;
    case KeyMessage::SysChar: code = translate_syschar(wparam, key_data); break;
  }
  post_key_code(code);
  return code;
}

// True means an event left the queue, not that a key was stored; callers look at the pending keys
// again.
bool pump_one_event() {
  auto e = platform::event_queue().take();
  if (!e) return false;
  handle_event(*e);
  return true;
}

// Queued events are handled before the quit flag is looked at. The 100 ms slices let the loop see
// a changed in_key_read or quit_requested even when no event comes. When no key can be had,
// in_key_read is cleared and 0 returned.
KeyCode wait_for_pending_key() {
  while (in_key_read && peek_pending_key() == 0) {
    if (pump_one_event()) continue;
    if (!input_can_block || quit_requested) break;
    if (auto e = platform::event_queue().wait(std::chrono::milliseconds(100))) handle_event(*e);
  }
  if (peek_pending_key() == 0) {
    in_key_read = 0;
    return 0;
  }
  return take_pending_key();
}

// With key_peek_only up, a key at the front of the queue is reported but stays there; otherwise
// one event is handled, which may store a key.
KeyCode peek_key_message() {
  if (key_peek_only) {
    auto e = platform::event_queue().peek();
    if (e && is_key_event(*e)) return static_cast<KeyCode>(e->code);
  } else {
    pump_one_event();
  }
  return peek_pending_key();
}

std::uint16_t key_service(int service) {
  if (service == 4 || service == 5) return read_shift_state();
  if (service < 0 || service > 3) return 0;
  const bool read = service == 0 || service == 2;
  KeyCode c = 0;
  if (in_key_read == 1) {
    // Blocking: the event loop feeds the queue until a key is there.
    if (read) c = wait_for_pending_key();
    else c = peek_key_message();
  } else {
    // Keys the front end posted but nobody stored yet are stored now.
    while (peek_pending_key() == 0 && pump_one_event()) {
    }
    c = read ? take_pending_key() : peek_pending_key();
  }
  return normalize_key_code(service, c);
}

// base is 0 to read or 1 to peek; without classic_arrow_codes they become services 2 and 3.
// current_key is overwritten even when no key was there.
KeyCode key_service_read(int base) {
  const int service = classic_arrow_codes ? base : base + 2;
  current_key = key_service(service);
  return static_cast<KeyCode>(current_key);
}

KeyCode read_keyboard_key() { return key_service_read(0); }

int poll_keyboard() {
  if (key_service(classic_arrow_codes ? 1 : 3) != 0) {
    event_kind = 1;
    return 1;
  }
  return 0;
}

// A wait of -1 keeps the caller's in_key_read. An active playback turns any wait, -1 included,
// into 0, so that the poll does not block.
int poll_event(int wait) {
  const int saved = in_key_read;
  if (is_playback_active()) wait = 0;
  if (wait != -1) in_key_read = wait;
  event_kind = 0;
  const int found = poll_playback() != 0 ? 1 : poll_keyboard();
  if (wait != -1) in_key_read = saved;
  return found;
}

// Returns 0 only once the queue is empty, so events queued before a quit are still handled.
int wait_for_event(int wait) {
  for (;;) {
    if (poll_event(wait)) return event_kind;
    if (pump_one_event()) continue;
    // Nothing can arrive: a headless wait, or a quit while waiting.
    if (platform::event_queue().empty() && (!input_can_block || quit_requested)) return 0;
    if (input_can_block && platform::event_queue().empty()) {
      if (auto e = platform::event_queue().wait(std::chrono::milliseconds(100))) handle_event(*e);
    }
  }
}

KeyCode read_next_key(int wait) {
  const int saved = in_key_read;
  in_key_read = wait;
  previous_key = current_key;
  KeyCode result = 0;
  switch (wait_for_event(wait)) {
    case 1: {
      // The key is pending now: take it without blocking.
      in_key_read = 0;
      result = read_keyboard_key();
      // A key the recorder refuses (one that would start a playback) is
      // dropped.
      if (keystrokes.recording && keystrokes.record_key && keystrokes.record_key(current_key) < 0) result = 0;
      break;
    }
    case 4:
      // A playback that yields 0 restores the key from before this read, and the caller gets 0.
      current_key = playback_next_key();
      if (current_key == 0) current_key = previous_key;
      else result = static_cast<KeyCode>(current_key);
      break;
    default: break;
  }
  activate_held_message();
  in_key_read = saved;
  return result;
}

int process_next_key(int wait) { return dispatch_key(read_next_key(wait)); }

// Leaves 27 in current_key when a key was waiting and 1 when not. The key itself is used up,
// whichever it was; other events queued ahead of it are handled on the way.
int cmd_check_event(const char*, int) {
  // Keys typed since the window last took its events come to the queue.
  editor_host().keep_alive(true);
  current_key = 1;
  if (peek_pending_key() != 0) {
    take_pending_key();
    current_key = 27;
    return 0;
  }
  while (auto e = platform::event_queue().peek()) {
    platform::event_queue().take();
    if (is_key_event(*e)) {
      current_key = 27;
      break;
    }
    handle_event(*e);
  }
  return 0;
}

// A key or mouse press stays queued for the next read; any other event is handled and does not
// interrupt.
int wait_interrupted() {
  auto e = platform::event_queue().peek();
  if (!e) return 0;
  if (is_key_event(*e) || e->type == platform::EventType::MouseDown) return 1;
  platform::event_queue().take();
  handle_event(*e);
  return 0;
}

// Returns 1 when a key or mouse press cut the wait short, else 0. A negative n pauses without
// input at 54.95 ms a tick: -18 gives 18 * 5495 / 100 = 989 ms. Widening before the negation keeps
// the smallest int from overflowing.
int wait_ticks_or_key(int n) {
  if (batch_mode) return 0;
  if (n < 0) {
    const long long ms = -static_cast<long long>(n) * 5495 / 100;
    editor_host().pause_without_input(static_cast<int>(std::min<long long>(ms, INT_MAX)));
    return 0;
  }
  // Must be lowered on both ways out, or later peeks would stop handling queued events.
  key_peek_only = true;
  const std::uint64_t start = bios_ticks();
  while (bios_ticks() < start + static_cast<std::uint64_t>(n)) {
    if (quit_requested) break;  // the window is closing
    if (pending_key_count() != 0 || wait_interrupted()) {
      key_peek_only = false;
      return 1;
    }
    if (platform::event_queue().empty()) {
      if (!input_can_block && !editor_clock_by_hand())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      else if (input_can_block)  // the window paints and takes its events meanwhile
        platform::event_queue().wait_pending(std::chrono::milliseconds(20));
      if (editor_clock_by_hand()) break;  // a hand-driven clock does not move by itself
    }
  }
  key_peek_only = false;
  return 0;
}

void (*auto_save_idle_hook)() = nullptr;
void (*print_idle_hook)() = nullptr;

void run_idle_tasks() {
  // Idle timer events that come before the start-up files are open are dropped, not saved up.
  if (!startup_files_opened) return;
  // In this order: the status-line clock, the auto-save check, the timer
  // macros.
  if (screen_hooks.status_line_idle_tick) screen_hooks.status_line_idle_tick();
  if (auto_save_idle_hook) auto_save_idle_hook();
  if (print_idle_hook) print_idle_hook();
  run_timer_macros();
}

// input_can_block and the two idle hooks are not assigned here, so what the front end and other
// modules installed stays.
void reset_input_events() {
  clear_timer_macros();
  current_key = previous_key = event_kind = 0;
  in_timer = false;
  pending_timer_error = 0;
  quit_requested = false;
  batch_mode = false;
  startup_files_opened = false;
  set_editor_clock(nullptr);
  reset_keyboard_layer();
  platform::event_queue().clear();
}
