// Fuzz target of the BMP reader.
#include "fuzz_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_picture(prentis::PictureKind::Bmp, data, size);
}
