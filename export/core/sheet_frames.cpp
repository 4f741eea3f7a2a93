/*
 * Packs tagged, length-prefixed frames onto a string and walks them back; next() advances only
 * past a whole frame.
 */
#include "export/core/sheet_frames.h"

namespace dabrix {

void append_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  // The unsigned cast stops bytes from 0x80 up sign-extending over the higher bytes already read.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

void append_frame(std::string& out, FrameTag tag, std::string_view payload) {
  out += static_cast<char>(tag);
  append_u32(out, static_cast<std::uint32_t>(payload.size()));
  out.append(payload);
}

bool FrameReader::next(char& tag, std::string_view& payload) {
  if (at_ == bytes_.size()) return false;
  if (bytes_.size() - at_ < 5) {
    broken_ = true;
    return false;
  }
  const std::size_t length = read_u32(bytes_, at_ + 1);
  // Subtracting avoids the overflow that adding a huge length to the offset could cause where
  // size_t has 32 bits.
  if (length > bytes_.size() - at_ - 5) {
    broken_ = true;
    return false;
  }
  tag = bytes_[at_];
  // A view, not a copy: it lasts only as long as the walked bytes.
  payload = bytes_.substr(at_ + 5, length);
  at_ += 5 + length;
  return true;
}

}  // namespace dabrix
