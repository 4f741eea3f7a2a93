#pragma once
// A small sound layer: wave files played by the system's player program
// (PipeWire, PulseAudio or ALSA, whichever is installed), and the message
// beep. Where no player or no sound device exists it stays silent, without
// error, as the programs expect.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Plays a wave file; with wait the call returns when it has played. Any
// sound still playing is stopped first. False only when the file does not
// exist; a missing player or device is silence, not failure.
bool play_sound(const std::filesystem::path& wave, bool wait);
// Stops a sound started without waiting (the "no sound" call).
void stop_sound();

// One tone of a frequency (hertz) for a time (milliseconds), returning when
// that time has passed, as the PC speaker's beep does. A frequency of 0 or
// less, or no player, is silence of the same length.
void play_tone(int frequency, int milliseconds);
// The wave file play_tone hands the player: 16-bit mono PCM of a sine.
std::string tone_wave_bytes(int frequency, int milliseconds);

// The short system beep. A front end may hand it its own (QApplication::beep);
// without one it is silent.
void message_beep();
void set_beep_handler(std::function<void()> beep);

// The player command the file name is appended to; empty = find one. Tests
// and installs with an unusual player set it.
void set_sound_player(std::vector<std::string> command);

}  // namespace platform
