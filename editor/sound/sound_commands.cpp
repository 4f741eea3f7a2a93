#include "editor/sound/sound_commands.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "editor/command/arguments.h"
#include "editor/command/input_events.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/core/host.h"
#include "editor/sound/music_string.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

bool sound_on() { return editor_options.sound != 0; }

// The wave file a [playwav] name stands for: as given, else in the program
// folder, else in the MEDIA folder of the settings folder; names match
// exactly first, then without regard to case. Empty when none exists.
fs::path find_wave_file(const std::string& name) {
  const std::string system_name = platform::name_to_system(name);
  if (fs::path found = platform::find_in_folder(".", system_name); !found.empty()) return found;
  const std::string base = fs::path(system_name).filename().string();
  if (fs::path found = platform::find_in_folder(platform::program_folder(), base); !found.empty())
    return found;
  return platform::find_in_folder(platform::settings_folder() / "MEDIA", base);
}

void play_steps_of(std::string_view music) {
  EditorHost& host = editor_host();
  read_music_string(
      music, music_state,
      [&](const SoundStep& step) {
        if (step.tone) host.play_tone(step.frequency, step.milliseconds);
        else host.sound_pause(step.milliseconds);
      },
      [] { return check_user_break() != 0; });
}

}  // namespace

void init_sound_commands() { reset_music_state(); }

int cmd_playwav(const char* text, int length) {
  if (!sound_on() || batch_mode) return 0;
  editor_host().stop_wave_file();
  std::string name;
  bool wait = false;
  if (length < 0) {
    name = text ? text : "";
  } else {
    if (argument_count() < 2) return 0;
    const char* first = argument_text(1);
    name = first ? first : "";
    wait = argument_count() > 2;
  }
  if (name.empty()) return 0;
  if (name.find(".WAV") == std::string::npos && name.find(".wav") == std::string::npos) name += ".WAV";
  const fs::path wave = find_wave_file(name);
  if (wave.empty()) return 0;  // a missing sound is silence, not an error
  editor_host().play_wave_file(wave.string(), wait);
  return 0;
}

int cmd_playnext(const char* text, int length) {
  if (!sound_on() || batch_mode) return 0;
  std::string_view music = length < 0 ? std::string_view(text ? text : "") : skip_blanks(rest_of_command());
  if (music.empty()) return 0;
  // [play] starts from the defaults; [playnext] goes on where it stopped.
  const bool fresh = length >= 0 && current_arguments && current_arguments->count > 0 &&
                     current_arguments->lengths[0] == 4;
  if (fresh) {
    music_state.octave = 3;
    music_state.tempo = 120;
    music_state.note_value = 4;
    music_state.articulation = ARTICULATION_NORMAL;
  }
  play_steps_of(music);
  return 0;
}

int cmd_sound(const char* text, int length) {
  if (!sound_on()) return 0;
  const std::string_view rest = length < 0 ? std::string_view(text ? text : "") : skip_blanks(rest_of_command());
  // Without an argument the speaker's tone gate would be switched off;
  // nothing here keeps a tone sounding, so there is nothing to stop.
  if (rest.empty()) return 0;
  const auto tones = read_tone_list(rest);
  if (!tones) return 0;
  for (const SoundStep& t : *tones) {
    editor_host().play_tone(t.frequency, t.milliseconds);
    if (check_user_break()) break;
  }
  return 0;
}

int cmd_mdelay(const char*, int) {
  if (!sound_on()) return 0;
  const int n = argument_number(1);
  if (n > 0) editor_host().sound_pause(n);
  return 0;
}
