#include "editor/sound/music_string.h"

#include <cmath>

MusicState music_state;

void reset_music_state() { music_state = MusicState{}; }

int note_table_value(int note, int octave) {
  if (note < 0) note = 0;
  if (note > 11) note = 11;
  if (octave < 0) octave = 0;
  if (octave > 7) octave = 7;
  // The top of the table: G of octave 7 and the four notes above it are
  // all 6272 Hz.
  if (octave == 7 && note >= 7) return 62720;
  const double exponent = (note - 9) / 12.0 + (octave - 3);
  return static_cast<int>(std::lround(4400.0 * std::pow(2.0, exponent)));
}

namespace music_detail {

int note_duration(const MusicState& state, int value, bool dotted) {
  const int tempo = state.tempo > 0 ? state.tempo : 120;
  if (value < 1) value = 1;
  if (dotted) {
    // A dotted note is one and a half times as long: value × 2 / 3 taken
    // whole, as the player always did; only a dotted whole note, whose
    // value would come to 0, is timed exactly instead of dividing by zero.
    if (value * 2 / 3 == 0) return state.articulation * 240 * 3 / (value * 2 * tempo);
    value = value * 2 / 3;
  }
  return state.articulation * 240 / (value * tempo);
}

int rest_after(const MusicState& state, int d) {
  if (state.articulation == ARTICULATION_NORMAL) return d / 8;
  if (state.articulation == ARTICULATION_STACCATO) return d / 4;
  return 0;
}

}  // namespace music_detail

std::optional<std::vector<SoundStep>> read_tone_list(std::string_view text) {
  constexpr int max_tones = 128;
  std::size_t at = 0;
  auto is_digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  auto number = [&]() {
    long v = 0;
    while (is_digit(at)) {
      if (v < 100000000) v = v * 10 + (text[at] - '0');
      ++at;
    }
    return static_cast<int>(v);
  };
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  struct Tone {
    int frequency = -1, duration = -1;
  };
  std::vector<Tone> tones;
  int common = -1;
  bool to_duration = false;  // numbers go to the current tone's duration
  if (!is_digit(at)) {
    if (at < text.size() && text[at] != ']') return std::nullopt;
  } else {
    const int first = number();
    if (at < text.size() && text[at] == ' ') common = first;
    else tones.push_back(Tone{first, -1});
  }
  while (at < text.size()) {
    const char c = text[at];
    if (c == ']') break;
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
      ++at;
    } else if (c == ',') {
      if (static_cast<int>(tones.size()) >= max_tones) break;
      ++at;
      tones.push_back(Tone{});
      to_duration = false;
    } else if (c == '/') {
      ++at;
      to_duration = true;
    } else if (is_digit(at)) {
      if (tones.empty()) tones.push_back(Tone{});
      const int v = number();
      (to_duration ? tones.back().duration : tones.back().frequency) = v;
    } else {
      return std::nullopt;
    }
  }
  std::vector<SoundStep> steps;
  for (const Tone& t : tones) {
    const int duration = t.duration >= 0 ? t.duration : common >= 0 ? common : 0;
    steps.push_back(SoundStep{true, t.frequency >= 0 ? t.frequency : 0, duration});
  }
  return steps;
}
