#include "platform/sound.h"

#include <fstream>

#include <gtest/gtest.h>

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

TEST(Sound, BeepGoesToTheFrontEnd) {
  PlayerReset reset;
  platform::message_beep();  // no handler: silent
  int beeps = 0;
  platform::set_beep_handler([&] { ++beeps; });
  platform::message_beep();
  EXPECT_EQ(beeps, 1);
}

}  // namespace
