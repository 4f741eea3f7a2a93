#pragma once
// The compressed streams of a PDF made with one compressor kept from
// document to document. libharu makes (and zeroes) a fresh compressor of
// about a quarter of a megabyte for every stream it writes, which costs
// more than compressing a page's text; here one is reset instead. The
// settings are libharu's own (zlib's default level, window and memory), so
// the file holds the very bytes libharu would have written.
#include <string>
#include <string_view>
#include <vector>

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
  // The bytes (in pieces, one after the other) as libharu compresses a
  // stream of them; false when zlib fails.
  bool compress(const std::vector<std::string_view>& pieces, std::string& out);
  // Marks the stream of the dictionary (an HPDF_Dict), which holds bytes
  // compress() gave, as compressed, for libharu to write it as it is.
  static void mark_compressed(void* dict);

 private:
  bool compress_stream(void* stream);

  z_stream z_{};
  bool ready_ = false;
  std::string out_;
};

}  // namespace prentis
