#pragma once
// What a peer may make a transfer cost: how much an FTP listing or an HTTP
// download may bring, the slowest rate a transfer may keep up before it
// ends (a drip of a few bytes a second never satisfies it), and the user's
// Esc, which breaks a running transfer off. The values are settings of the
// main settings file, section [NETWORK]; tests shorten them there.
#include <cstdint>
#include <functional>

struct TransferLimits {
  std::int64_t listing_bytes = 0;   // ListingLimit: one FTP listing
  std::int64_t download_bytes = 0;  // DownloadLimit: one HTTP or FTP download
  long low_speed_bytes = 0;         // LowSpeedBytes: bytes a second...
  long low_speed_seconds = 0;       // LowSpeedSeconds: ...kept up this long
  long reply_seconds = 0;           // ReplyDeadline: the replies of one FTP command
};

// The current settings; a missing or non-positive value gives the default
// of the main settings' key table.
TransferLimits transfer_limits();

// Watches one libcurl transfer: its received bytes against a cap, the
// user's Esc, and the progress callbacks. Installed on a handle with
// watch_transfer, read after curl_easy_perform.
struct TransferWatch {
  std::int64_t cap = -1;  // received bytes may not pass it (-1: none)
  const std::function<void(std::int64_t)>* on_receive = nullptr;
  const std::function<void(std::int64_t)>* on_send = nullptr;
  bool over_cap = false;   // ended because the cap was passed
  bool cancelled = false;  // ended by Esc
};

// Sets the low-speed floor and the progress callback on a CURL handle.
void watch_transfer(void* curl, TransferWatch& watch, const TransferLimits& limits);

// Whether the user pressed Esc or Break since the last look: the window's
// waiting events are let in first (its pump, briefly), and only that key is
// taken from the queue.
bool transfer_cancel_requested();

namespace platform {
class AtomicFileWriter;
}
// Makes a CURL handle write what it receives into a file written as saves
// write it (a temporary file beside the target, renamed into place by the
// caller's commit): a download killed midway leaves a temporary of the
// editor's own, which a later write of that name sweeps away.
void receive_into(void* curl, platform::AtomicFileWriter& file);
