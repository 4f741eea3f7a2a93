#include "editor/network/transfer_limits.h"

#include "platform/atomic_file_writer.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "editor/command/key_codes.h"
#include "editor/links/main_ini.h"
#include "platform/events.h"

namespace {

constexpr KeyCode KEY_ESC = 0x011B;

std::int64_t positive_number(const std::string& text) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return end != text.c_str() && value > 0 ? value : 0;
}

std::int64_t setting(const char* key) {
  const std::int64_t value = positive_number(main_ini_string("NETWORK", key));
  return value > 0 ? value : positive_number(main_ini_default("NETWORK", key));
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
  TransferLimits l;
  l.listing_bytes = setting("ListingLimit");
  l.download_bytes = setting("DownloadLimit");
  l.low_speed_bytes = static_cast<long>(setting("LowSpeedBytes"));
  l.low_speed_seconds = static_cast<long>(setting("LowSpeedSeconds"));
  l.reply_seconds = static_cast<long>(setting("ReplyDeadline"));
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

namespace {

std::size_t write_received(char* data, std::size_t size, std::size_t count, void* file) {
  const std::size_t bytes = size * count;
  // A short count makes libcurl end the transfer with a write error.
  return static_cast<platform::AtomicFileWriter*>(file)->write(std::string_view(data, bytes)) ? bytes : 0;
}

}  // namespace

void receive_into(void* curl, platform::AtomicFileWriter& file) {
  curl_easy_setopt(static_cast<CURL*>(curl), CURLOPT_WRITEFUNCTION, write_received);
  curl_easy_setopt(static_cast<CURL*>(curl), CURLOPT_WRITEDATA, &file);
}
