#pragma once
// Enhanced metafiles (EMF): the header and the drawing records, turned into
// the same shapes as the Windows metafiles of metafile.h, so that every
// device that plays one plays the other. Coordinates of a recorded shape
// run from 0 to 1 across the picture's frame.
#include <cstdint>
#include <span>
#include <vector>

#include "metafile.h"

namespace prentis {

// Whether bytes begin an enhanced metafile (its header record and the
// " EMF" signature).
bool is_enhanced_metafile(std::span<const std::uint8_t> head);

class EnhancedMetafile {
 public:
  // Reads the header and every record it can; a damaged record ends the
  // reading there, keeping the shapes before it.
  explicit EnhancedMetafile(std::span<const std::uint8_t> file);

  // The header is there and names a frame.
  bool readable() const { return readable_; }
  // The records ended without their end record, or one was damaged.
  bool damaged() const { return damaged_; }
  // The frame's size on a screen of 96 dots an inch.
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<MetaRecord>& records() const { return records_; }

  // Draws every shape into the rectangle; false when damaged (the shapes
  // before the damage are drawn).
  bool play(MetafileDevice& device, const PictureRect& destination) const;

 private:
  bool readable_ = false;
  bool damaged_ = false;
  int width_ = 0, height_ = 0;
  std::vector<MetaRecord> records_;
};

}  // namespace prentis
