// The index as one image: made, written, mapped, and refused when it is
// damaged; the image built with the program serving a first run.
#include "convert/src/conversion_stream.h"
#include "convert/src/fix_index.h"
#include "convert/src/index_files.h"
#include "convert/tranzel.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>

namespace {

using namespace tranzel_test;
using tranzel::FixIndex;
using tranzel::Side;

FixIndex index_of(const std::vector<std::string>& sources, const std::vector<std::string>& targets) {
  FixIndex index(Side::Big5);
  index.set_rows(sources, targets);
  return index;
}

// The image's bytes kept alive as an image file's would be.
bool use(FixIndex& index, const std::string& image, bool trusted = false) {
  auto bytes = std::make_shared<const std::string>(image);
  return index.use_image(bytes, *bytes, trusted);
}

std::string fixed(const FixIndex& index, std::string_view text) {
  std::string out;
  index.apply(text, out);
  return out;
}

TEST(IndexImage, GivesTheIndexItWasMadeFrom) {
  const FixIndex made = index_of({"ABC", "AB", "A", "\xC0Y\xB5o", "\xC0Y", "x"}, {"1", "", "3", "4", "5", "long"});
  FixIndex mapped(Side::Big5);
  ASSERT_TRUE(use(mapped, made.image({true, 7, false, 0})));
  ASSERT_EQ(mapped.size(), made.size());
  for (std::size_t r = 0; r < made.size(); ++r) {
    EXPECT_EQ(mapped.source(r), made.source(r));
    EXPECT_EQ(mapped.target(r), made.target(r));
  }
  EXPECT_EQ(mapped.key_file(), made.key_file());
  for (const char* text : {"ABCD AB A xx", "\xC0Y\xB5o\xC0Y\xC0", "zzz"})
    EXPECT_EQ(fixed(mapped, text), fixed(made, text)) << text;
  tranzel::ImageStamp stamp;
  ASSERT_TRUE(FixIndex::stamp_of(made.image({true, 7, false, 0}), stamp));
  EXPECT_TRUE(stamp.has_inputs && stamp.inputs == 7 && !stamp.has_files);
  // An image of the other side is no index of this one.
  FixIndex gb(Side::Gb);
  EXPECT_FALSE(use(gb, made.image({})));
}

// Damage of every kind is refused, also behind a checksum made to fit:
// nothing that the fix pass reads may lead outside the image.
TEST(IndexImage, DamagedImagesAreRefused) {
  const FixIndex made = index_of({"ABC", "AB", "A", "\xC0Y\xB5o", "\xC0Y"}, {"1", "2", "3", "4", "5"});
  const std::string good = made.image({});
  // Where a run of numbers lies in a fresh image.
  auto find_numbers = [&](const std::vector<std::uint32_t>& values) {
    const std::size_t bytes = 4 * values.size();
    for (std::size_t at = 0; at + bytes <= good.size(); at += 4)
      if (std::memcmp(good.data() + at, values.data(), bytes) == 0) return at;
    return std::string::npos;
  };
  auto set_number = [](std::string& image, std::size_t at, std::uint32_t value) {
    std::memcpy(image.data() + at, &value, 4);
  };
  // The header's row count and longest source; the targets' offsets (one
  // byte each, after the sources' bytes).
  const std::size_t rows_at = find_numbers({5, 4});
  std::uint32_t sources = 0;
  for (std::size_t r = 0; r < made.size(); ++r) sources += static_cast<std::uint32_t>(made.source(r).size());
  const std::size_t targets_at = find_numbers({sources, sources + 1, sources + 2, sources + 3, sources + 4, sources + 5});
  ASSERT_NE(rows_at, std::string::npos);
  ASSERT_NE(targets_at, std::string::npos);
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    bool reseal;
  };
  const Case cases[] = {
      {"a flipped byte", [](std::string& i) { i[i.size() / 2] ^= 0x20; }, false},
      {"cut short", [](std::string& i) { i.resize(i.size() - 100); }, true},
      {"more rows than offsets", [&](std::string& i) { set_number(i, rows_at, 6); }, true},
      {"longest source too short", [&](std::string& i) { set_number(i, rows_at + 4, 2); }, true},
      {"the last target reaching past the text", [&](std::string& i) { set_number(i, targets_at + 20, 1000); },
       true},
      {"a target that ends before it begins", [&](std::string& i) { set_number(i, targets_at + 4, 0); }, true},
      {"no magic", [](std::string& i) { i[0] = 'X'; }, true},
  };
  for (const Case& c : cases) {
    std::string image = good;
    c.damage(image);
    if (c.reseal) FixIndex::seal(image);
    FixIndex index(Side::Big5);
    EXPECT_FALSE(use(index, image)) << c.name;
    EXPECT_EQ(index.size(), 0u) << c.name;
    EXPECT_EQ(fixed(index, "ABC"), "ABC") << c.name;
  }
  FixIndex index(Side::Big5);
  EXPECT_TRUE(use(index, good));
}

// Thousands of pairs, so that some of the buckets their groups are found
// in fill up and send pairs on to the next: every row is found, built or
// mapped from its image, by the fix pass and by the writing sweep, and a
// pair that begins no row is left as it is.
TEST(IndexImage, EveryPairOfALargeIndexFindsItsRow) {
  std::mt19937 rng(58);
  std::uniform_int_distribution<unsigned> lead(0xA4, 0xF9), trail(0x40, 0x7E);
  auto character = [&] { return std::string{static_cast<char>(lead(rng)), static_cast<char>(trail(rng))}; };
  std::map<std::string, std::string> rows;
  std::vector<std::string> strangers;
  while (rows.size() < 8000) rows.emplace(character() + character(), std::to_string(rows.size()));
  while (strangers.size() < 2000)
    if (std::string pair = character() + character(); !rows.count(pair)) strangers.push_back(pair);
  std::vector<std::string> sources, targets;
  for (auto at = rows.rbegin(); at != rows.rend(); ++at) {  // index order
    sources.push_back(at->first);
    targets.push_back(at->second);
  }
  // Each row and each stranger alone between spaces, and what the rows make.
  std::string text, expected;
  std::size_t stranger = 0;
  for (const auto& [source, target] : rows) {
    text += source + " ";
    expected += target + " ";
    if (stranger < strangers.size()) {
      text += strangers[stranger] + " ";
      expected += strangers[stranger++] + " ";
    }
  }
  // A table that gives every double-byte character itself, for the sweep.
  std::vector<std::uint16_t> same(tranzel::kByCodeEntries);
  for (std::size_t k = 0; k < same.size(); ++k) same[k] = static_cast<std::uint16_t>(0x8100 + k);
  const tranzel::CodeTables tables = tranzel::CodeTables::prebuilt(same.data(), same.data());
  const FixIndex made = index_of(sources, targets);
  FixIndex mapped(Side::Big5);
  ASSERT_TRUE(use(mapped, made.image({})));
  for (const FixIndex* index : {&made, static_cast<const FixIndex*>(&mapped)}) {
    EXPECT_EQ(fixed(*index, text), expected);
    std::string out(expected.size() + 64, '\0');
    tranzel::BufferSink sink(out.data(), out.size());
    tranzel::ConvertDirect(tables, *index, tranzel::GbToBig5, text, sink, 1);
    ASSERT_EQ(sink.total(), expected.size());
    EXPECT_EQ(out.substr(0, expected.size()), expected);
  }
}

class ReadyIndex : public TranzelTest {
 protected:
  void ship(const std::vector<std::string>& b5rows) {
    write_file(program_ / "b5fix.dat", fix_list(b5rows));
    write_file(program_ / "GBfix.dat", fix_list({"G,g"}));
    write_file(program_ / "STfix.dat", fix_list({}));
    for (const Side side : {Side::Big5, Side::Gb}) {
      std::string error;
      ASSERT_TRUE(tranzel::WriteReadyIndex(side, program_, error)) << error;
    }
    tranzel::reset_state();
  }
  std::string gb_to_big5(const std::string& text) {
    const int size = gbtobig5(text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::string out(static_cast<std::size_t>(size), '\0');
    gbtobig5(text.data(), static_cast<int>(text.size()), out.data(), size);
    return out.substr(0, out.size() - 1);
  }
};

// A fresh settings folder takes the index built with the program as it
// is: nothing is sorted or written. Lists that differ from the ones it was
// built from, the program's or the user's own, are indexed afresh.
TEST_F(ReadyIndex, ServesAFreshSettingsFolderWhileItsListsAreThere) {
  ship({"AB,1", "A,2"});
  EXPECT_EQ(gb_to_big5("ABA"), "12");
  EXPECT_TRUE(fs::is_empty(settings_));
  EXPECT_TRUE(messages_.empty());

  write_file(program_ / "b5fix.dat", fix_list({"AB,3"}));
  tranzel::reset_state();
  EXPECT_EQ(gb_to_big5("ABA"), "3A");
  EXPECT_TRUE(fs::exists(settings_ / "b5_1.ndx"));

  write_file(program_ / "b5fix.dat", fix_list({"AB,1", "A,2"}));
  write_file(settings_ / "b5fix.dat", fix_list({"B,4"}));
  // Ages count in two seconds: the user's list is newer than the index.
  fs::last_write_time(settings_ / "b5fix.dat", fs::last_write_time(settings_ / "b5fix.dat") + std::chrono::seconds(10));
  tranzel::reset_state();
  EXPECT_EQ(gb_to_big5("ABA"), "A4A");
}

// The index a rebuild wrote is mapped by later processes while its files
// are fresh, and made again from them when its image is gone or damaged.
TEST_F(ReadyIndex, TheSettingsFoldersImageFollowsItsIndexFiles) {
  write_file(program_ / "b5fix.dat", fix_list({"AB,1"}));
  write_file(program_ / "GBfix.dat", fix_list({}));
  write_file(program_ / "STfix.dat", fix_list({}));
  EXPECT_EQ(gb_to_big5("AB"), "1");
  ASSERT_TRUE(fs::exists(settings_ / "b5_map.ndx"));
  for (const auto& damage : {std::function<void(std::string&)>([](std::string& i) { i[i.size() - 3] ^= 1; }),
                             std::function<void(std::string&)>([](std::string& i) { i.resize(64); })}) {
    fs::permissions(settings_ / "b5_map.ndx", fs::perms::owner_write, fs::perm_options::add);
    std::string image = read_file(settings_ / "b5_map.ndx");
    damage(image);
    write_file(settings_ / "b5_map.ndx", image);
    tranzel::reset_state();
    EXPECT_EQ(gb_to_big5("AB"), "1");
  }
  // Made again beside the index files it was loaded from, and read-only.
  tranzel::reset_state();
  EXPECT_EQ(gb_to_big5("AB"), "1");
  EXPECT_EQ(fs::status(settings_ / "b5_map.ndx").permissions() & fs::perms::owner_write, fs::perms::none);
}

}  // namespace
