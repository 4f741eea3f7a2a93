#pragma once
// The framed form in which the sheet reader (a child process) hands a
// workbook's contents back: each frame is a tag byte, the payload's length
// (4 bytes, little-endian) and the payload. A reading ends with an end
// frame, so a child that dies half-way leaves an answer without one.
#include <cstdint>
#include <string>
#include <string_view>

namespace dabrix {

enum FrameTag : char {
  kFrameSheetName = 'N',   // one sheet's name, UTF-8
  kFrameDimensions = 'D',  // rows (4 bytes) and columns (2 bytes) of the sheet
  kFrameCell = 'C',        // FreeXL's cell type (1 byte), then the value
  kFrameFailure = 'E',     // the library's error code (4 bytes) and what failed
  kFrameEnd = 'Z',
};

void append_frame(std::string& out, FrameTag tag, std::string_view payload);
void append_u32(std::string& out, std::uint32_t v);
std::uint32_t read_u32(std::string_view bytes, std::size_t at);

// Walks the frames of an answer. next() is false at the end of the bytes
// and when the rest is not a whole frame (then broken() is true).
class FrameReader {
 public:
  explicit FrameReader(std::string_view bytes) : bytes_(bytes) {}
  bool next(char& tag, std::string_view& payload);
  bool broken() const { return broken_; }
  std::size_t position() const { return at_; }
  void seek(std::size_t at) { at_ = at; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool broken_ = false;
};

}  // namespace dabrix
