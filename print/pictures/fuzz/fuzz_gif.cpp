// Fuzz target of the GIF reader.
#include "fuzz_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_picture(prentis::PictureKind::Gif, data, size);
}
