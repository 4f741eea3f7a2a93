// Fuzz target of the placeable metafile reader and player.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "metafile.h"

namespace {
// Plays the input into a device that draws nothing but reads each shape's points and text length.
class CountingDevice : public prentis::MetafileDevice {
 public:
  void draw_shape(const prentis::MetaRecord& shape) override {
    std::size_t n = sum;
    // A NaN or infinity in either coordinate makes the sum non-finite, so one test covers both.
    for (const auto& p : shape.points) n += std::isfinite(p.x + p.y) ? 1 : 1000;
    sum = n + shape.text.size();
  }
  // Volatile, so the compiler must keep the work that feeds it.
  volatile std::size_t sum = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prentis::PlaceableMetafile metafile(std::span<const std::uint8_t>(data, size));
  CountingDevice device;
  metafile.play(device, {10, 20, 300, 200});
  return 0;
}
