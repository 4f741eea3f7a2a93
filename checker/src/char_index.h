#pragma once
// The two character indexes of the dictionaries.
#include <cstdint>

namespace orthel {

constexpr int kLevel1Count = 5406;   // A440..C67E and the markers C6A1..C6A5
constexpr int kHanziCount = 13053;   // level 1 (0..5400) and level 2 (5401..13052)

constexpr bool valid_trail(std::uint8_t t) { return (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE); }

constexpr int raw_index(std::uint8_t lead, std::uint8_t trail) {
  return (lead - 0xA4) * 157 + (trail <= 0xA0 ? trail - 0x40 : trail - 0x62);
}

// Index of the corpus statistics, or -1.
constexpr int level1_index(std::uint8_t lead, std::uint8_t trail) {
  if (lead < 0xA4 || lead > 0xC6 || !valid_trail(trail)) return -1;
  int i = raw_index(lead, trail);
  return i <= 5405 ? i : -1;
}

// Index of the phrase dictionary, or -1. The codes C6A1..C8FE lie between
// the two levels and are no Chinese characters; the plain formula would put
// them on the slots of real characters of both levels, so they get none.
constexpr int hanzi_index(std::uint8_t lead, std::uint8_t trail) {
  if (lead < 0xA4 || !valid_trail(trail)) return -1;
  if ((lead == 0xC6 && trail >= 0xA1) || lead == 0xC7 || lead == 0xC8) return -1;
  int i = raw_index(lead, trail);
  if (lead >= 0xC7) i -= 408;
  return (i >= 0 && i < kHanziCount) ? i : -1;
}

// Corpus pair markers.
constexpr std::uint16_t kMarkSentenceStart = 0xC6A1;
constexpr std::uint16_t kMarkBeforeNumberOrEnd = 0xC6A2;
constexpr std::uint16_t kMarkEnglishOrAfterNumber = 0xC6A3;
constexpr std::uint16_t kMarkAfterEnglish = 0xC6A4;

}  // namespace orthel
