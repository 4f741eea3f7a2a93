#pragma once
// Picture files decoded with Qt's image readers, as RGB pixels.
#include "picture_element.h"

namespace prentis {

class QtPictureLoader : public PictureLoader {
 public:
  std::optional<RgbImage> load(const std::filesystem::path& file) override;
};

}  // namespace prentis
