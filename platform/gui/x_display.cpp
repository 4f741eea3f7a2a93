#include "platform/gui/x_display.h"

#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// One connection attempt, shared by the thread that makes it and the
// caller that waits for it (which may stop waiting first).
struct Attempt {
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  bool answered = false;
};

// Attempts that outlived their bound, by display: a server that kept one
// waiting is not asked again until that one has ended.
std::mutex waiting_lock;
std::map<std::string, std::shared_ptr<Attempt>> still_waiting;

bool names_a_display(const std::string& display) {
  char* host = nullptr;
  int number = 0, screen = 0;
  const bool parsed = xcb_parse_display(display.c_str(), &host, &number, &screen) != 0;
  std::free(host);
  return parsed;
}

}  // namespace

bool x_display_answers(const std::string& display, std::chrono::milliseconds bound) {
  if (display.empty() || !names_a_display(display)) return false;
  {
    std::lock_guard guard(waiting_lock);
    if (const auto it = still_waiting.find(display); it != still_waiting.end()) {
      const std::shared_ptr<Attempt> earlier = it->second;
      std::lock_guard attempt_guard(earlier->lock);
      if (!earlier->done) return false;
      still_waiting.erase(it);
    }
  }
  // xcb's own connect, in a thread of its own: it has no time-out, and a
  // silent server would hold it for ever.
  auto attempt = std::make_shared<Attempt>();
  try {
    std::thread([attempt, display] {
      xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
      const bool answered = xcb_connection_has_error(connection) == 0;
      xcb_disconnect(connection);
      {
        std::lock_guard guard(attempt->lock);
        attempt->done = true;
        attempt->answered = answered;
      }
      attempt->finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return false;  // no thread to spare: no wait without a bound either
  }
  {
    std::unique_lock guard(attempt->lock);
    if (attempt->finished.wait_for(guard, bound, [&] { return attempt->done; })) return attempt->answered;
  }
  std::lock_guard guard(waiting_lock);
  still_waiting[display] = attempt;
  return false;
}

}  // namespace platform
