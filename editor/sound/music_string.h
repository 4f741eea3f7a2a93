#pragma once
// Melodies written as music strings ([play], [playnext]) and tone lists
// ([sound]): the state a melody carries between commands, the note table,
// and the readers that turn the texts into tones and rests.
#include <optional>
#include <string_view>
#include <vector>

// Articulation factors: how much of a note's time its tone sounds.
constexpr int ARTICULATION_LEGATO = 1000;
constexpr int ARTICULATION_NORMAL = 875;
constexpr int ARTICULATION_STACCATO = 750;

struct MusicState {
  int octave = 3;         // 0-7
  int tempo = 120;        // 32-255
  int note_value = 4;     // 1-255: 1 whole, 2 half, 4 quarter ...
  int articulation = 0;   // 0 until the first [play]
};
extern MusicState music_state;
// The state at program start.
void reset_music_state();

// Note 0 (C) to 11 (B) of octave 0 to 7 in tenths of a hertz: equal
// temperament with A of octave 3 at 4400; G of octave 7 and the four
// notes above it are 62720.
int note_table_value(int note, int octave);

// One step of a melody: a tone (frequency in hertz) or a rest.
struct SoundStep {
  bool tone = false;
  int frequency = 0;
  int milliseconds = 0;
  bool operator==(const SoundStep&) const = default;
};

// Reads a music string from the current state, which it changes, handing
// each step to play as it is read; stop is asked before each character
// (a pending user break) and ends the reading when it says so.
template <typename Play, typename Stop>
void read_music_string(std::string_view text, MusicState& state, Play play, Stop stop);

// The tones of a [sound] argument, read up to "]": frequency and duration
// of each. Nothing when the text holds a character that is no number,
// separator or blank.
std::optional<std::vector<SoundStep>> read_tone_list(std::string_view text);

// ---- implementation of the template ----

namespace music_detail {
// How long a note of value v lasts (dotted: v taken as v × 2 / 3).
int note_duration(const MusicState& state, int value, bool dotted);
// The rest after a tone of d milliseconds for the state's articulation.
int rest_after(const MusicState& state, int d);
}  // namespace music_detail

template <typename Play, typename Stop>
void read_music_string(std::string_view text, MusicState& state, Play play, Stop stop) {
  std::size_t at = 0;
  auto peek = [&]() -> char {
    if (at >= text.size()) return 0;
    const char c = text[at];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  // A run of digits; false (nothing read) when none follows.
  auto number = [&](int& out) {
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
    long v = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      if (v < 100000) v = v * 10 + (text[at] - '0');
      ++at;
    }
    out = static_cast<int>(v);
    return true;
  };
  auto sound_note = [&](int note, bool pause) {
    int value = state.note_value;
    int given = 0;
    if (number(given) && given > 0) value = given;  // "C0" keeps the default value
    bool dotted = false;
    if (peek() == '.') {
      dotted = true;
      ++at;
    }
    const int d = music_detail::note_duration(state, value, dotted);
    if (pause) {
      play(SoundStep{false, 0, d});
      return;
    }
    play(SoundStep{true, note_table_value(note, state.octave) / 10, d});
    const int rest = music_detail::rest_after(state, d);
    if (rest > 0) play(SoundStep{false, 0, rest});
  };
  while (at < text.size()) {
    if (stop()) return;
    const char c = peek();
    ++at;
    if (c == ']') return;
    int n = 0;
    switch (c) {
      case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': {
        static constexpr int base[7] = {9, 11, 0, 2, 4, 5, 7};
        int note = base[c - 'A'];
        const char sign = peek();
        if ((sign == '#' || sign == '+') && c != 'B' && c != 'E') {
          ++note;
          ++at;
        } else if (sign == '-' && c != 'C' && c != 'F') {
          --note;
          ++at;
        }
        sound_note(note, false);
        break;
      }
      case 'P':
        sound_note(0, true);
        break;
      case 'N':
        if (number(n)) {
          if (n > 92) n = 92;
          if (n == 0) {
            play(SoundStep{false, 0, music_detail::note_duration(state, state.note_value, false)});
          } else {
            const int d = music_detail::note_duration(state, state.note_value, false);
            play(SoundStep{true, note_table_value((n - 1) % 12, (n - 1) / 12) / 10, d});
            const int rest = music_detail::rest_after(state, d);
            if (rest > 0) play(SoundStep{false, 0, rest});
          }
        }
        break;
      case 'O':
        if (number(n)) state.octave = n > 7 ? 7 : n;
        break;
      case '<':
        if (state.octave > 0) --state.octave;
        break;
      case '>':
        if (state.octave < 7) ++state.octave;
        break;
      case 'L':
        if (number(n)) state.note_value = n < 1 ? 1 : n > 255 ? 255 : n;
        break;
      case 'T':
        if (number(n)) state.tempo = n < 32 ? 32 : n > 255 ? 255 : n;
        break;
      case 'M': {
        const char a = peek();
        if (a == 'L') state.articulation = ARTICULATION_LEGATO;
        else if (a == 'N') state.articulation = ARTICULATION_NORMAL;
        else if (a == 'S') state.articulation = ARTICULATION_STACCATO;
        if (at < text.size()) ++at;  // any other letter after "M" is used up
        break;
      }
      default:
        break;  // anything else is passed over
    }
  }
}
