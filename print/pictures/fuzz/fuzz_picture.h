#pragma once
// What every reader's fuzz target does with one input: read the header
// from memory and, for a picture of modest size, decode the pixels.
#include <cstddef>
#include <cstdint>
#include <span>

#include "picture.h"

inline int fuzz_picture(prentis::PictureKind kind, const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  auto picture = prentis::picture_from_memory(kind, bytes);
  // Huge pictures are valid; decoding them only makes the run slow.
  if (picture && picture->loaded() &&
      static_cast<std::size_t>(picture->width()) * picture->height() <= (std::size_t{1} << 20)) {
    if (auto image = picture->decode(bytes)) {
      volatile std::uint32_t sum = 0;
      for (std::uint32_t p : image->pixels) sum = sum + p;
    }
  }
  return 0;
}
