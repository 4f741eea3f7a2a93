// Pictures written by an independent encoder (ImageMagick from Debian):
// each decodes to the colours of the source image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "picture.h"
#include "picture_bytes.h"
#include "platform/process.h"

using namespace prentis;
using namespace picture_test;
namespace fs = std::filesystem;

namespace {

const fs::path kConvert = "/usr/bin/convert";

// 13 x 9 pixels of six colours, written as a binary PPM.
struct Source {
  static constexpr int kWidth = 13, kHeight = 9;
  // The pattern changes with both x and y, so swapped axes or flipped rows show up as wrong
  // colours: (1, 0) gives index 3, yellow, and (0, 1) gives index 5, white. The alpha byte is set
  // because decoded pixels are compared as whole 32-bit values.
  static std::uint32_t colour(int x, int y) {
    static const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF,
                                            0xFFFF00, 0x000000, 0xFFFFFF};
    return 0xFF000000u | colours[(x * 3 + y * 5) % 6];
  }
  static void write(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    // A maximum of 255 means one byte per sample, written red first.
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        std::uint32_t c = colour(x, y);
        out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
      }
  }
};

}  // namespace

TEST(ImageMagickPictureTest, IndependentEncodersDecodeToTheSourceColours) {
  if (!fs::exists(kConvert)) GTEST_SKIP() << "ImageMagick is not installed";
  const char* home = std::getenv("SCRIVANE_HOME");
  fs::path dir = fs::path(home ? home : "/tmp") / "imagemagick";
  // Emptied first, so that a picture left by an earlier run cannot pass for this run's output.
  fs::remove_all(dir);
  fs::create_directories(dir);
  Source::write(dir / "source.ppm");

  struct Case {
    const char* output;
    std::vector<std::string> options;
    PictureKind kind;
  } cases[] = {
      {"plain.gif", {"-type", "palette"}, PictureKind::Gif},
      {"interlaced.gif", {"-interlace", "line", "-type", "palette"}, PictureKind::Gif},
      {"palette.pcx", {"-type", "palette"}, PictureKind::Pcx},
      {"truecolour.pcx", {"-type", "truecolor"}, PictureKind::Pcx},
      {"BMP3:palette.bmp", {"-type", "palette"}, PictureKind::Bmp},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{kConvert.string(), (dir / "source.ppm").string()};
    // The options follow the source file because convert applies them to the image already read.
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    std::string out = c.output;
    // A format prefix must stand before the whole path: "BMP3:palette.bmp" becomes "BMP3:", the
    // folder, then "palette.bmp". The name without its prefix is the file that is opened
    // afterwards.
    std::string prefix = out.find(':') != std::string::npos ? out.substr(0, out.find(':') + 1) : "";
    std::string name = out.substr(prefix.size());
    argv.push_back(prefix + (dir / name).string());
    auto run = platform::start_process(argv, true, {}, true);
    ASSERT_TRUE(run.started && run.exit_code == 0) << name << " " << run.error;

    auto picture = create_picture(dir / name);
    ASSERT_TRUE(picture) << name;
    EXPECT_EQ(picture->kind(), c.kind) << name;
    auto image = picture->decode();
    ASSERT_TRUE(image) << name << ": " << picture->error();
    // Both sizes are asserted before the loop, as at() is then called for each source pixel.
    ASSERT_EQ(image->width, Source::kWidth) << name;
    ASSERT_EQ(image->height, Source::kHeight) << name;
    for (int y = 0; y < Source::kHeight; ++y)
      for (int x = 0; x < Source::kWidth; ++x)
        ASSERT_EQ(image->at(x, y), Source::colour(x, y)) << name << " at " << x << "," << y;
  }
}
