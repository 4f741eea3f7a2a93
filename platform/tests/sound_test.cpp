#include "platform/sound.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform_test::ScratchFolder;

struct PlayerReset {
  ~PlayerReset() {
    platform::set_sound_player({});
    platform::set_beep_handler(nullptr);
  }
};

TEST(Sound, PlaysThroughThePlayerAndStops) {
  PlayerReset reset;
  ScratchFolder dir;
  const fs::path wave = dir / "ca.wav";
  { std::ofstream(wave) << "RIFF"; }
  // A stand-in player that leaves a mark beside the file it was given.
  platform::set_sound_player({"/bin/sh", "-c", "cp \"$0\" \"$0.played\""});
  EXPECT_TRUE(platform::play_sound(wave, true));
  EXPECT_TRUE(fs::exists(dir / "ca.wav.played"));
  EXPECT_FALSE(platform::play_sound(dir / "missing.wav", true));

  // A sound that would play for long ends when stopped.
  platform::set_sound_player({"/bin/sh", "-c", "exec sleep 60"});
  EXPECT_TRUE(platform::play_sound(wave, false));
  platform::stop_sound();
  platform::stop_sound();  // nothing playing: no harm
}

TEST(Sound, ToneIsASineWaveAndLastsItsTime) {
  PlayerReset reset;
  ScratchFolder dir;
  const fs::path copy = dir / "tone.wav";
  // The player gets the wave's name last: "$0" is the copy, "$1" the wave.
  platform::set_sound_player({"/bin/sh", "-c", "cp \"$1\" \"$0\"", copy.string()});
  const auto start = std::chrono::steady_clock::now();
  platform::play_tone(440, 60);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  std::ifstream in(copy, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 44u + 60 * 44100 / 1000 * 2);
  EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
  EXPECT_EQ(bytes.compare(8, 8, "WAVEfmt "), 0);
  EXPECT_EQ(bytes, platform::tone_wave_bytes(440, 60));
  // The temporary wave is gone afterwards.
  for (const auto& entry : fs::directory_iterator(platform::temp_folder()))
    EXPECT_EQ(entry.path().filename().string().rfind("tone", 0), std::string::npos);

  // Silence (frequency 0) and no player still take the time; 0 ms takes none.
  platform::set_sound_player({"/bin/false"});
  const auto quiet = std::chrono::steady_clock::now();
  platform::play_tone(0, 30);
  EXPECT_GE(std::chrono::steady_clock::now() - quiet, std::chrono::milliseconds(30));
  platform::play_tone(440, 0);
}

TEST(Sound, BeepGoesToTheFrontEnd) {
  PlayerReset reset;
  platform::message_beep();  // no handler: silent
  int beeps = 0;
  platform::set_beep_handler([&] { ++beeps; });
  platform::message_beep();
  EXPECT_EQ(beeps, 1);
}

}  // namespace
