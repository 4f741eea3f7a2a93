#pragma once
// The compressed streams of a PDF made with one compressor kept from
// document to document. libharu makes (and zeroes) a fresh compressor of
// about a quarter of a megabyte for every stream it writes, which costs
// more than compressing a page's text; here one is reset instead. The
// settings are libharu's own (zlib's default level, window and memory), so
// the file holds the very bytes libharu would have written.
#include <string>

#include <zlib.h>

namespace prentis {

class StreamCompressor {
 public:
  StreamCompressor() = default;
  ~StreamCompressor();
  StreamCompressor(const StreamCompressor&) = delete;
  StreamCompressor& operator=(const StreamCompressor&) = delete;

  // Compresses every stream of the document (an HPDF_Doc) that libharu
  // would compress when saving it, and has libharu copy those as they are;
  // a stream that cannot be compressed here is left to libharu. The number
  // of streams compressed.
  int compress_streams(void* doc);

 private:
  bool compress(void* stream);

  z_stream z_{};
  bool ready_ = false;
  std::string out_;
};

}  // namespace prentis
