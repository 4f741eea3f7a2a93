// Music strings, tone lists and the sound commands, heard through the
// headless host's silent sink.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor/command/input_events.h"
#include "editor/core/set_options.h"
#include "editor/sound/music_string.h"
#include "engine_fixture.h"
#include "platform/folders.h"

namespace {

std::vector<SoundStep> melody(std::string_view text, MusicState& state) {
  std::vector<SoundStep> out;
  read_music_string(text, state, [&](const SoundStep& s) { out.push_back(s); }, [] { return false; });
  return out;
}

MusicState played_state() {
  MusicState s;
  s.articulation = ARTICULATION_NORMAL;
  return s;
}

SoundStep tone(int hz, int ms) { return SoundStep{true, hz, ms}; }
SoundStep rest(int ms) { return SoundStep{false, 0, ms}; }

TEST(NoteTable, EqualTemperamentFromA440) {
  EXPECT_EQ(note_table_value(0, 0), 327);     // C of octave 0
  EXPECT_EQ(note_table_value(9, 3), 4400);    // A of octave 3
  EXPECT_EQ(note_table_value(7, 7), 62720);   // G of octave 7
  for (int note = 8; note < 12; ++note) EXPECT_EQ(note_table_value(note, 7), 62720);
  EXPECT_EQ(note_table_value(0, 4), 5233);    // C of octave 4
}

TEST(MusicString, NotesAtTheDefaults) {
  MusicState s = played_state();
  // 875 × 240 / (4 × 120) = 437 ms each, then a rest of 437 / 8.
  EXPECT_EQ(melody("CDE", s), (std::vector<SoundStep>{tone(261, 437), rest(54), tone(293, 437), rest(54),
                                                      tone(329, 437), rest(54)}));
}

TEST(MusicString, LengthsDotsArticulationAndOctaves) {
  struct Case {
    const char* music;
    std::vector<SoundStep> steps;
  };
  const Case cases[] = {
      {"ML C2", {tone(261, 1000)}},                  // legato: no rest
      {"ML C4.", {tone(261, 1000)}},                 // 4 × 2 / 3 = 2
      {"ML O9 A", {tone(6272, 500)}},                // octave bounded to 7
      {"ML >>>>>>>> C", {tone(4186, 500)}},          // stays in octave 7
      {"ML B#", {tone(493, 500)}},                   // "#" after B is ignored
      {"ML E-", {tone(311, 500)}},                   // E flat
      {"ML C-", {tone(261, 500)}},                   // no flat below C
      {"MS C", {tone(261, 375), rest(93)}},          // staccato rests a quarter
      {"ML P2 C8", {rest(1000), tone(261, 250)}},
      {"ML L2 T60 C", {tone(261, 2000)}},
      {"ML T1 C", {tone(261, 1875)}},                // tempo bounded to 32
      {"ML N34", {tone(220, 500)}},                  // note 33: A of octave 2
      {"ML N0", {rest(500)}},
      {"ML N999", {tone(6272, 500)}},                // bounded to 92
      {"ML C]D", {tone(261, 500)}},                  // "]" ends the string
      {"ml c x! d", {tone(261, 500), tone(293, 500)}},  // lower case, unknown characters
      {"ML MX C", {tone(261, 500)}},                 // another letter after M changes nothing
      {"ML C0", {tone(261, 500)}},                   // value 0: the default, no division by zero
      {"ML C1.", {tone(261, 3000)}},                 // a dotted whole note: 1.5 × 2000
      {"ML O", {}},                                  // no number: nothing changes
  };
  for (const Case& c : cases) {
    MusicState s = played_state();
    EXPECT_EQ(melody(c.music, s), c.steps) << c.music;
  }
}

TEST(MusicString, StateCarriesOverAndABreakStops) {
  MusicState s = played_state();
  melody("O5 T200 L8 MS", s);
  EXPECT_EQ(s.octave, 5);
  EXPECT_EQ(s.tempo, 200);
  EXPECT_EQ(s.note_value, 8);
  EXPECT_EQ(s.articulation, ARTICULATION_STACCATO);
  // Before the first [play] the articulation is 0: every note lasts 0.
  MusicState start;
  EXPECT_EQ(melody("C", start), (std::vector<SoundStep>{tone(261, 0)}));
  // A pending break ends the string before the next character.
  int asked = 0;
  std::vector<SoundStep> heard;
  MusicState t = played_state();
  read_music_string("CDEF", t, [&](const SoundStep& x) { heard.push_back(x); }, [&] { return ++asked > 2; });
  EXPECT_EQ(heard.size(), 4u);  // C and D with their rests
}

TEST(ToneList, CommonAndOwnDurations) {
  using Steps = std::vector<SoundStep>;
  EXPECT_EQ(read_tone_list("200 440,880"), Steps({tone(440, 200), tone(880, 200)}));
  EXPECT_EQ(read_tone_list("440/100,880/300"), Steps({tone(440, 100), tone(880, 300)}));
  EXPECT_EQ(read_tone_list("440"), Steps({tone(440, 0)}));
  EXPECT_EQ(read_tone_list("100 440/50,\r\n 660"), Steps({tone(440, 50), tone(660, 100)}));
  EXPECT_EQ(read_tone_list("440,/30"), Steps({tone(440, 0), tone(0, 30)}));
  EXPECT_EQ(read_tone_list("440/100]880"), Steps({tone(440, 100)}));
  EXPECT_FALSE(read_tone_list("440,x"));
  EXPECT_FALSE(read_tone_list("-440"));
  std::string many = "10 1";
  for (int i = 0; i < 200; ++i) many += ",1";
  EXPECT_EQ(read_tone_list(many)->size(), 128u);
}

class SoundCommands : public EngineTest {
 protected:
  void TearDown() override {
    batch_mode = false;
    EngineTest::TearDown();
  }
};

TEST_F(SoundCommands, PlayResetsAndPlaynextGoesOn) {
  ASSERT_EQ(run("[play O4 ML C][playnext C]"), 0);
  EXPECT_EQ(host.sound_log, (std::vector<std::string>{"tone 523 500", "tone 523 500"}));
  host.sound_log.clear();
  ASSERT_EQ(run("[play C]"), 0);  // back to octave 3, normal articulation
  EXPECT_EQ(host.sound_log, (std::vector<std::string>{"tone 261 437", "pause 54"}));
}

TEST_F(SoundCommands, SoundAndMdelay) {
  ASSERT_EQ(run("[sound 200 440,880][mdelay 30][sound 1,x][sound]"), 0);
  EXPECT_EQ(host.sound_log, (std::vector<std::string>{"tone 440 200", "tone 880 200", "pause 30"}));
}

TEST_F(SoundCommands, SoundOffAndBatchRunsAreSilent) {
  ASSERT_EQ(run("[set sound off][play C][sound 440/10][mdelay 10][playwav ding]"), 0);
  EXPECT_TRUE(host.sound_log.empty());
  ASSERT_EQ(run("[set sound on]"), 0);
  batch_mode = true;
  ASSERT_EQ(run("[play C][playwav ding]"), 0);
  EXPECT_TRUE(host.sound_log.empty());
}

TEST_F(SoundCommands, PlaywavFindsTheFileAndWaitsOnRequest) {
  const auto folder = platform::temp_folder() / "soundtest";
  std::filesystem::create_directories(folder);
  { std::ofstream(folder / "ding.wav") << "RIFF"; }
  const std::string local = (folder / "ding").string();
  // Any case of the name; ".WAV" is added; one argument plays on, two wait.
  ASSERT_EQ(run("[playwav " + local + "][playwav " + local + " wait][playwav]"), 0);
  const std::string wave = (folder / "ding.wav").string();
  EXPECT_EQ(host.sound_log, (std::vector<std::string>{"stop", "wave " + wave, "stop", "wave-wait " + wave, "stop"}));
  // A missing file plays nothing and reports nothing.
  host.sound_log.clear();
  ASSERT_EQ(run("[playwav nothing_here]"), 0);
  EXPECT_EQ(host.sound_log, (std::vector<std::string>{"stop"}));
  // The settings folder's MEDIA folder is the last place looked in.
  std::filesystem::create_directories(platform::settings_folder() / "MEDIA");
  { std::ofstream(platform::settings_folder() / "MEDIA" / "CHIME.WAV") << "RIFF"; }
  host.sound_log.clear();
  ASSERT_EQ(run("[playwav chime]"), 0);
  ASSERT_EQ(host.sound_log.size(), 2u);
  EXPECT_EQ(host.sound_log[1], "wave " + (platform::settings_folder() / "MEDIA" / "CHIME.WAV").string());
  std::filesystem::remove_all(folder);
}

}  // namespace
