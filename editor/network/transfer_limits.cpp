#include "editor/network/transfer_limits.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "editor/command/key_codes.h"
#include "editor/links/main_ini.h"
#include "platform/events.h"

namespace {

constexpr KeyCode KEY_ESC = 0x011B;

std::int64_t setting(const char* key, std::int64_t fallback) {
  const std::string text = main_ini_string("NETWORK", key);
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return end != text.c_str() && value > 0 ? value : fallback;
}

int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* watch = static_cast<TransferWatch*>(user);
  if (watch->on_receive && *watch->on_receive && down > 0) (*watch->on_receive)(static_cast<std::int64_t>(down));
  if (watch->on_send && *watch->on_send && up > 0) (*watch->on_send)(static_cast<std::int64_t>(up));
  if (watch->cap >= 0 && down > watch->cap) {
    watch->over_cap = true;
    return 1;
  }
  // The window's events are let in a few times a second, not at every block.
  using clock = std::chrono::steady_clock;
  static clock::time_point last_look;
  const clock::time_point now = clock::now();
  if (now - last_look < std::chrono::milliseconds(100)) return 0;
  last_look = now;
  if (transfer_cancel_requested()) {
    watch->cancelled = true;
    return 1;
  }
  return 0;
}

}  // namespace

TransferLimits transfer_limits() {
  const TransferLimits defaults;
  TransferLimits l;
  l.listing_bytes = setting("ListingLimit", defaults.listing_bytes);
  l.download_bytes = setting("DownloadLimit", defaults.download_bytes);
  l.low_speed_bytes = static_cast<long>(setting("LowSpeedBytes", defaults.low_speed_bytes));
  l.low_speed_seconds = static_cast<long>(setting("LowSpeedSeconds", defaults.low_speed_seconds));
  l.reply_seconds = static_cast<long>(setting("ReplyDeadline", defaults.reply_seconds));
  return l;
}

void watch_transfer(void* curl, TransferWatch& watch, const TransferLimits& limits) {
  CURL* c = static_cast<CURL*>(curl);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.low_speed_seconds);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &watch);
}

bool transfer_cancel_requested() {
  const auto is_break = [](const platform::Event& e) {
    return e.type == platform::EventType::Key && (e.code == KEY_ESC || e.code == KEY_BREAK);
  };
  return platform::event_queue().take_first(is_break, std::chrono::milliseconds(1)).has_value();
}
