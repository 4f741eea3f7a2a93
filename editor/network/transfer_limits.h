#pragma once
// What a peer may make a transfer cost: how much an FTP listing or an HTTP
// download may bring, the slowest rate a transfer may keep up before it
// ends (a drip of a few bytes a second never satisfies it), how long it may
// take in all (a peer just above that rate never ends otherwise), and the
// user's Esc, which breaks a running transfer off. The values are settings
// of the main settings file, section [NETWORK]; tests shorten them there.
#include <chrono>
#include <cstdint>
#include <functional>

struct TransferLimits {
  std::int64_t listing_bytes = 0;   // ListingLimit: one FTP listing
  std::int64_t download_bytes = 0;  // DownloadLimit: one HTTP or FTP download
  long low_speed_bytes = 0;         // LowSpeedBytes: bytes a second...
  long low_speed_seconds = 0;       // LowSpeedSeconds: ...kept up this long
  long reply_seconds = 0;           // ReplyDeadline: the replies of one FTP command
  long transfer_seconds = 0;        // TransferDeadline: one transfer, from start to end
};

// The current settings; a missing or non-positive value gives the default
// of the main settings' key table.
TransferLimits transfer_limits();

namespace platform {
class AtomicFileWriter;
}

// Watches one libcurl transfer: its bytes against a cap (those received,
// and those written to the file after any decoding), the deadline, the
// user's Esc, and the progress callbacks. Installed on a handle with
// watch_transfer, read after curl_easy_perform.
struct TransferWatch {
  std::int64_t cap = -1;  // received or written bytes may not pass it (-1: none)
  std::chrono::steady_clock::time_point deadline{};  // none while at the clock's start
  const std::function<void(std::int64_t)>* on_receive = nullptr;
  const std::function<void(std::int64_t)>* on_send = nullptr;
  bool over_cap = false;       // ended because the cap was passed
  bool past_deadline = false;  // ended because the deadline passed
  bool cancelled = false;      // ended by Esc
  // The file receive_into writes and the bytes it took. With only_ok (an
  // HTTP download) a body is the file only under a 200 answer: a part of
  // one (206) where the whole was asked for sets partial, any other answer
  // not_ok, and nothing of it is written.
  platform::AtomicFileWriter* file = nullptr;
  std::int64_t written = 0;
  bool only_ok = false;
  bool partial = false;
  bool not_ok = false;
  void* handle = nullptr;  // CURL*
};

// Sets the low-speed floor, the deadline and the progress callback on a
// CURL handle.
void watch_transfer(void* curl, TransferWatch& watch, const TransferLimits& limits);

// Whether the user pressed Esc or Break since the last look: the window's
// waiting events are let in first (its pump, briefly), and only that key is
// taken from the queue.
bool transfer_cancel_requested();

// Makes a CURL handle write what it receives into a file written as saves
// write it (a temporary file beside the target, renamed into place by the
// caller's commit): a download killed midway leaves a temporary of the
// editor's own, which a later write of that name sweeps away. The watch
// counts the bytes written against its cap.
void receive_into(void* curl, platform::AtomicFileWriter& file, TransferWatch& watch);
