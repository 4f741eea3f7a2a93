#include "platform/sound.h"

#include <unistd.h>

#include <csignal>
#include <mutex>

#include "platform/process.h"

namespace platform {

namespace {

std::mutex sound_mutex;
std::vector<std::string> player_override;
std::function<void()> beep_handler;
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
  if (r.started) playing_pid = r.pid;
  return true;
}

void stop_sound() {
  std::lock_guard lock(sound_mutex);
  stop_locked();
}

void message_beep() {
  std::function<void()> beep;
  {
    std::lock_guard lock(sound_mutex);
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
