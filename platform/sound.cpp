/*
 * Plays wave files by starting an external player program, and builds tones as wave bytes that go
 * through the same path. play_tone writes its bytes to a temporary file, plays it with play_sound
 * and removes it. sound_mutex guards the player override, the beep handler and the pid of the one
 * background player.
 */
#include "platform/sound.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <csignal>
#include <mutex>
#include <numbers>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace platform {

namespace {

std::mutex sound_mutex;
std::vector<std::string> player_override;
std::function<void()> beep_handler;
// 0 when there is none; a player that play_sound waits for is not recorded here, so stop_sound
// does not end it.
int playing_pid = 0;  // a player started without waiting

std::vector<std::string> player_command() {
  if (!player_override.empty()) return player_override;
  // Absolute paths only: the player is never looked up where others could
  // plant one.
  static const std::vector<std::vector<std::string>> known = {
      {"/usr/bin/pw-play"}, {"/usr/bin/paplay"}, {"/usr/bin/aplay", "-q"}};
  for (const auto& command : known)
    if (::access(command[0].c_str(), X_OK) == 0) return command;
  return {};
}

// The caller must hold sound_mutex, which is not recursive, so this function cannot take it
// itself.
void stop_locked() {
  if (playing_pid > 0 && process_running(playing_pid)) {
    ::kill(playing_pid, SIGTERM);
    wait_process(playing_pid);
  }
  playing_pid = 0;
}

}  // namespace

bool play_sound(const std::filesystem::path& wave, bool wait) {
  std::error_code ec;
  // With ec the check does not throw; a folder or a failed lookup also gives false.
  if (!std::filesystem::is_regular_file(wave, ec)) return false;
  std::unique_lock lock(sound_mutex);
  stop_locked();
  std::vector<std::string> argv = player_command();
  if (argv.empty()) return true;  // no player: silence
  argv.push_back(wave.string());
  if (wait) {
    lock.unlock();  // other sounds need not wait for this one
    start_process(argv, true, {}, true);
    return true;
  }
  const ProcessResult r = start_process(argv, false, {}, true);
  // After a failed start playing_pid stays 0, as stop_locked left it.
  if (r.started) playing_pid = r.pid;
  return true;
}

void stop_sound() {
  std::lock_guard lock(sound_mutex);
  stop_locked();
}

std::string tone_wave_bytes(int frequency, int milliseconds) {
  constexpr int rate = 44100;
  // Multiplying before dividing keeps short tones: 100 ms gives 4410 samples, 8820 data bytes and
  // a file of 8864 bytes.
  const std::uint32_t samples = static_cast<std::uint32_t>(std::max(milliseconds, 0)) * rate / 1000;
  const std::uint32_t data_bytes = samples * 2;
  std::string out;
  out.reserve(44 + data_bytes);
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto put16 = [&](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36.
  put32(36 + data_bytes);
  out += "WAVEfmt ";
  put32(16);
  put16(1);         // PCM
  put16(1);         // mono
  put32(rate);
  put32(rate * 2);  // bytes a second
  put16(2);         // bytes a frame
  put16(16);        // bits a sample
  out += "data";
  put32(data_bytes);
  for (std::uint32_t i = 0; i < samples; ++i) {
    const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
    const auto v = static_cast<std::int16_t>(frequency > 0 ? 8000.0 * std::sin(phase) : 0.0);
    put16(static_cast<std::uint16_t>(v));
  }
  return out;
}

void play_tone(int frequency, int milliseconds) {
  if (milliseconds <= 0) return;
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + std::chrono::milliseconds(milliseconds);
  bool have_player;
  {
    // The lock must end with this block, since play_sound takes the same mutex.
    std::lock_guard lock(sound_mutex);
    have_player = !player_command().empty();
  }
  if (frequency > 0 && have_player) {
    const fs::path wave = create_temp_file("tone", ".wav");
    if (!wave.empty()) {
      // Waiting matters here: the file is removed right after, and the player must be done with
      // it.
      if (write_file_atomically(wave, tone_wave_bytes(frequency, milliseconds))) play_sound(wave, true);
      std::error_code ec;
      fs::remove(wave, ec);
    }
  }
  // The beep lasts its time even when the player was quicker or missing.
  std::this_thread::sleep_until(until);
}

void message_beep() {
  std::function<void()> beep;
  {
    std::lock_guard lock(sound_mutex);
    // Called from a copy after the lock is gone, so a handler may itself use this sound layer
    // without deadlock.
    beep = beep_handler;
  }
  if (beep) beep();
}

void set_beep_handler(std::function<void()> beep) {
  std::lock_guard lock(sound_mutex);
  beep_handler = std::move(beep);
}

void set_sound_player(std::vector<std::string> command) {
  std::lock_guard lock(sound_mutex);
  player_override = std::move(command);
}

}  // namespace platform
