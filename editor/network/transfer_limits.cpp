/*
 * Reads the network limits from the main settings and enforces them on a libcurl transfer through
 * two callbacks that share one TransferWatch. The progress callback stops a transfer on size,
 * deadline or a cancel key, and the write callback checks the HTTP status and the decoded size
 * before anything goes to the file. Either one records its reason as a flag in the watch, since
 * libcurl's own result code does not tell these cases apart.
 */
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

// Reads leading digits and ignores what follows, so "12abc" gives 12; text without a number, zero
// and negatives all give 0.
std::int64_t positive_number(const std::string& text) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return end != text.c_str() && value > 0 ? value : 0;
}

// A value of 0 or an unreadable one falls back to the built-in default, so writing 0 in the
// settings does not switch a limit off.
std::int64_t setting(const char* key) {
  const std::int64_t value = positive_number(main_ini_string("NETWORK", key));
  return value > 0 ? value : positive_number(main_ini_default("NETWORK", key));
}

// A nonzero return makes libcurl abort the transfer.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* watch = static_cast<TransferWatch*>(user);
  if (watch->on_receive && *watch->on_receive && down > 0) (*watch->on_receive)(static_cast<std::int64_t>(down));
  if (watch->on_send && *watch->on_send && up > 0) (*watch->on_send)(static_cast<std::int64_t>(up));
  if (watch->cap >= 0 && down > watch->cap) {
    watch->over_cap = true;
    return 1;
  }
  using clock = std::chrono::steady_clock;
  const clock::time_point now = clock::now();
  // A default time_point means no deadline.
  if (watch->deadline != clock::time_point{} && now >= watch->deadline) {
    watch->past_deadline = true;
    return 1;
  }
  // The window's events are let in a few times a second, not at every block.
  static clock::time_point last_look;
  // last_look is shared by all transfers. The check stands after the cap and the deadline, so
  // those two are tested on every call.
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
  l.transfer_seconds = static_cast<long>(setting("TransferDeadline"));
  return l;
}

// The deadline counts from this call, not from the first byte. libcurl keeps the address of watch,
// so it must outlive the transfer.
void watch_transfer(void* curl, TransferWatch& watch, const TransferLimits& limits) {
  CURL* c = static_cast<CURL*>(curl);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.low_speed_seconds);
  // libcurl calls the progress callback at least once a second, also
  // while nothing comes, so the deadline is seen on time.
  watch.deadline = limits.transfer_seconds > 0
                       ? std::chrono::steady_clock::now() + std::chrono::seconds(limits.transfer_seconds)
                       : std::chrono::steady_clock::time_point{};
  watch.handle = c;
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

// A short count makes libcurl end the transfer with a write error.
std::size_t write_received(char* data, std::size_t size, std::size_t count, void* user) {
  auto* watch = static_cast<TransferWatch*>(user);
  const std::size_t bytes = size * count;
  // Without the handle that watch_transfer stores, the status is not checked.
  if (watch->only_ok && watch->handle) {
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(watch->handle), CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
      (status == 206 ? watch->partial : watch->not_ok) = true;
      return 0;
    }
  }
  // The cap holds for what is written: a compressed body may be small on
  // the wire and huge once decoded.
  if (watch->cap >= 0 && watch->written + static_cast<std::int64_t>(bytes) > watch->cap) {
    // The block that would pass the cap is refused whole: with a cap of 1000 and 900 written, a
    // block of 200 leaves 900.
    watch->over_cap = true;
    return 0;
  }
  // A failed write sets no flag in the watch.
  if (!watch->file->write(std::string_view(data, bytes))) return 0;
  watch->written += static_cast<std::int64_t>(bytes);
  return bytes;
}

}  // namespace

// Restarts the byte count but leaves the watch's flags as they are.
void receive_into(void* curl, platform::AtomicFileWriter& file, TransferWatch& watch) {
  watch.file = &file;
  watch.written = 0;
  curl_easy_setopt(static_cast<CURL*>(curl), CURLOPT_WRITEFUNCTION, write_received);
  curl_easy_setopt(static_cast<CURL*>(curl), CURLOPT_WRITEDATA, &watch);
}
