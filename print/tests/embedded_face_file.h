#pragma once
// The face file a PDF export embeds, read back out of the PDF, and the
// sizes its tables give: what a reader of the file gets to draw with.
#include <zlib.h>

#include <cstddef>
#include <string>

namespace prentis::testing {

// A stream's bytes as the Flate filter gives them back; empty when they
// do not inflate.
inline std::string inflated(const std::string& in) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  std::string out;
  char buffer[1 << 16];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  int r = Z_OK;
  while (r == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    r = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  return r == Z_STREAM_END ? out : std::string();
}

// The stream that starts after pdf[at], inflated.
inline std::string stream_after(const std::string& pdf, std::size_t at) {
  if (at == std::string::npos) return {};
  const std::size_t start = pdf.find("stream", at);
  if (start == std::string::npos) return {};
  const std::size_t body = pdf.find('\n', start) + 1;
  const std::size_t end = pdf.find("endstream", body);
  if (body == 0 || end == std::string::npos) return {};
  return inflated(pdf.substr(body, end - body));
}

// The first face file of a PDF: the stream that says its own length
// (Length1), inflated.
inline std::string embedded_face_file(const std::string& pdf) { return stream_after(pdf, pdf.find("/Length1 ")); }

// The stream of the object the first "/key N 0 R" of a PDF names, inflated.
inline std::string referenced_stream(const std::string& pdf, const std::string& key) {
  const std::size_t at = pdf.find("/" + key + " ");
  if (at == std::string::npos) return {};
  const std::size_t number = at + key.size() + 2;
  const std::string object = "\n" + pdf.substr(number, pdf.find(' ', number) - number) + " 0 obj";
  return stream_after(pdf, pdf.find(object));
}

// Where the table named by tag lies in a face file and how long it is
// ({0, 0} when the file has none).
struct FaceTable {
  std::size_t offset = 0, size = 0;
};
inline FaceTable face_table(const std::string& face, const char* tag) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(face[at]) << 8 | static_cast<unsigned char>(face[at + 1]));
  };
  const auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  if (face.size() < 12) return {};
  for (std::size_t i = 0, n = u16(4); i < n && 12 + 16 * i + 16 <= face.size(); ++i)
    if (face.compare(12 + 16 * i, 4, tag) == 0) return {u32(12 + 16 * i + 8), u32(12 + 16 * i + 12)};
  return {};
}

// The number of glyphs the face file says it holds (maxp), 0 when unread.
inline std::size_t face_glyph_count(const std::string& face) {
  const FaceTable maxp = face_table(face, "maxp");
  if (maxp.size < 6 || maxp.offset + 6 > face.size()) return 0;
  return static_cast<std::size_t>(static_cast<unsigned char>(face[maxp.offset + 4]) << 8 |
                                  static_cast<unsigned char>(face[maxp.offset + 5]));
}

}  // namespace prentis::testing
