// Fuzz target of the ICO reader.
#include "fuzz_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_picture(prentis::PictureKind::Ico, data, size);
}
