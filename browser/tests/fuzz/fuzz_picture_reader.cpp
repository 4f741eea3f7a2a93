// Fuzz target of the image browser's picture reading: the input is written
// to a file and read as the browser reads it, at its natural size and as a
// thumbnail. What the file holds is decided by its first bytes, so one
// corpus holds every format.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "browser/core/picture_reader.h"
#include "common/testing/fuzz_sandbox.h"

namespace {

namespace fs = std::filesystem;

fs::path picture_path;

}  // namespace

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Metafiles are drawn with QPainter, which needs the application object.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
  picture_path = fuzzing::enter_sandbox() / "cwd" / "picture";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  pictavo::sniff_picture(bytes);
  std::ofstream(picture_path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  const pictavo::PictureResult natural = pictavo::read_picture(picture_path.string());
  if (natural.ok() && natural.image.isNull()) std::abort();  // success without a picture
  const auto thumbnail = [](QSize s) { return s.scaled(96, 96, Qt::KeepAspectRatio); };
  pictavo::read_picture(picture_path.string(), thumbnail);
  return 0;
}
