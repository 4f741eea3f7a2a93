/*
 * Keeps events in order behind one mutex, filled by push() and emptied by take(), take_first() and
 * clear(). Each change to events_ also updates count_ under that lock, which lets take() leave an
 * empty queue without locking. wait() blocks through wait_pending(), which alternates between the
 * pump and the condition variable when a pump is set. The two tick functions share one steady
 * millisecond count.
 */
#include "platform/events.h"

#include <algorithm>

namespace platform {

namespace {

// A front end's pump is called for at most this long at a time, so that
// events pushed from another thread are seen without much delay.
constexpr std::chrono::milliseconds pump_slice(20);

std::uint64_t milliseconds_now() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

void EventQueue::push(Event e) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
    count_.store(events_.size(), std::memory_order_release);
  }
  ready_.notify_one();
}

std::optional<Event> EventQueue::peek() const {
  std::lock_guard lock(mutex_);
  if (events_.empty()) return std::nullopt;
  return events_.front();
}

std::optional<Event> EventQueue::take() {
  if (count_.load(std::memory_order_acquire) == 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  // Checked again under the lock, since another thread may have taken the last event after count_
  // was read.
  if (events_.empty()) return std::nullopt;
  Event e = std::move(events_.front());
  events_.pop_front();
  count_.store(events_.size(), std::memory_order_release);
  return e;
}

std::optional<Event> EventQueue::wait(std::chrono::milliseconds timeout) {
  if (!wait_pending(timeout)) return std::nullopt;
  return take();
}

bool EventQueue::wait_pending(std::chrono::milliseconds timeout) {
  using clock = std::chrono::steady_clock;
  const bool forever = timeout.count() < 0;
  const clock::time_point deadline = clock::now() + (forever ? std::chrono::milliseconds(0) : timeout);
  auto remaining = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
  };
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!events_.empty()) return true;
    // Whole milliseconds only: less than 1 ms left counts as expired, and a timeout of 0 returns
    // without running the pump.
    const std::chrono::milliseconds left = forever ? pump_slice : std::max(remaining(), std::chrono::milliseconds(0));
    if (!forever && left.count() == 0) return false;
    if (pump_) {
      // The pump runs unlocked: it feeds this very queue.
      auto pump = pump_;
      lock.unlock();
      // With 50 ms asked, about 49 are left here, so the pump gets 20 and later turns get what
      // remains.
      pump(std::min(left, pump_slice));
      lock.lock();
      if (!events_.empty()) continue;
      // A pump that returns at once must not make this loop spin.
      ready_.wait_for(lock, std::min(left, std::chrono::milliseconds(1)));
    } else if (forever) {
      ready_.wait(lock, [&] { return !events_.empty(); });
    } else {
      ready_.wait_until(lock, deadline, [&] { return !events_.empty(); });
    }
  }
}

std::optional<Event> EventQueue::take_first(const std::function<bool(const Event&)>& wanted,
                                            std::chrono::milliseconds pump_for) {
  std::function<void(std::chrono::milliseconds)> pump;
  {
    std::lock_guard lock(mutex_);
    pump = pump_;
  }
  // Runs through a copy with mutex_ free, because a push() from the pump would otherwise deadlock.
  // A pump_for of 100 ms still gives a single call of 20.
  if (pump && pump_for.count() > 0) pump(std::min(pump_for, pump_slice));
  std::lock_guard lock(mutex_);
  // The predicate runs with mutex_ held, so it must not call this queue's methods.
  const auto found = std::find_if(events_.begin(), events_.end(), [&](const Event& e) { return wanted(e); });
  if (found == events_.end()) return std::nullopt;
  Event e = std::move(*found);
  events_.erase(found);
  count_.store(events_.size(), std::memory_order_release);
  return e;
}

bool EventQueue::empty() const {
  std::lock_guard lock(mutex_);
  return events_.empty();
}

void EventQueue::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
  count_.store(0, std::memory_order_release);
}

void EventQueue::set_pump(std::function<void(std::chrono::milliseconds)> pump) {
  std::lock_guard lock(mutex_);
  pump_ = std::move(pump);
}

EventQueue& event_queue() {
  static EventQueue queue;
  return queue;
}

std::uint32_t tick_count() { return static_cast<std::uint32_t>(milliseconds_now()); }

// Multiplying before dividing keeps the fraction: 1000 ms gives 182000 / 10000 = 18 ticks.
std::uint32_t bios_ticks() {
  // From the full 64-bit count, so the tick does not jump when the
  // millisecond count wraps.
  return static_cast<std::uint32_t>(milliseconds_now() * 182 / 10000);
}

}  // namespace platform
