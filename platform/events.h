#pragma once
// One event queue of our own: keys, mouse, timers, paint, hand-over and
// program messages. Engines only ever peek, take one, or wait for one; the
// front end (Qt or the headless script host) feeds the queue.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

enum class EventType { Key, Char, MouseDown, MouseUp, MouseMove, MouseWheel,
                       DoubleClick, Timer, Paint, Message, Quit };

struct Event {
  EventType type = EventType::Key;
  std::uint32_t code = 0;     // key code, timer id or message number (0x8002 ...)
  std::int32_t x = 0, y = 0;  // mouse position, or wParam/lParam of a message
  std::uint32_t modifiers = 0;
  std::string payload;        // text carried by a message (a command line ...)
};

class EventQueue {
 public:
  void push(Event e);
  std::optional<Event> peek() const;
  std::optional<Event> take();  // without waiting
  // Waits up to timeout (forever when negative). Before blocking, the pump
  // is called so that a front end can feed the queue from its own loop.
  std::optional<Event> wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
  // Waits as wait() does until an event is queued, but takes none: true
  // when one is there.
  bool wait_pending(std::chrono::milliseconds timeout);
  // Lets the pump run for up to `pump_for` (so a front end delivers what is
  // waiting), then takes out the first event `wanted` accepts, leaving
  // the others in their order; nothing when none is there.
  std::optional<Event> take_first(const std::function<bool(const Event&)>& wanted,
                                  std::chrono::milliseconds pump_for);
  bool empty() const;
  void clear();
  // A front end's way to deliver its own events while the engine waits.
  void set_pump(std::function<void(std::chrono::milliseconds)> pump);

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Event> events_;
  // The number of events, kept with events_ under the lock: take() on an
  // empty queue, what a long command asks between its steps, reads it
  // without locking.
  std::atomic<std::size_t> count_{0};
  std::function<void(std::chrono::milliseconds)> pump_;
};

// The process-wide queue.
EventQueue& event_queue();

// Milliseconds from a monotonic clock, truncated to 32 bits like the tick
// count the programs were written against.
std::uint32_t tick_count();
// 18.2 ticks a second (tick_count x 0.0182, truncated to 32 bits).
std::uint32_t bios_ticks();

}  // namespace platform
