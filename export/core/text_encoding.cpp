#include "export/core/text_encoding.h"

#include "export/core/connection_string.h"
#include "platform/codec.h"
#include "platform/paths.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dabrix {

namespace {

// A lead byte C2-DF takes one continuation byte (80-BF), E0-EF two, F0-F4
// three; any other byte that starts a sequence, or a sequence cut short,
// is not UTF-8.
#if !defined(__SSE2__)
bool is_valid_utf8_bytewise(const unsigned char* p, const unsigned char* end) {
  const auto continues = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  while (p != end) {
    const unsigned char c = *p;
    int extra = 0;
    if (c < 0x80) extra = 0;
    else if (c >= 0xC2 && c <= 0xDF) extra = 1;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3;
    else return false;
    if (end - p <= extra) return false;
    for (int k = 1; k <= extra; ++k)
      if (!continues(p[k])) return false;
    p += extra + 1;
  }
  return true;
}
#else
// Checked 16 bytes at a time: one bit a byte for each kind of byte, and
// the text is UTF-8 when the continuation bytes stand exactly where the
// lead bytes before them ask for them (a sequence running past the 16
// bytes asks in the next 16) and no byte is of none of the kinds.
bool is_valid_utf8_by_blocks(const unsigned char* p, const unsigned char* end) {
  unsigned owed = 0;  // continuation bytes the previous 16 bytes ask of these
  alignas(16) unsigned char last[16];
  while (p != end) {
    __m128i b;
    if (end - p >= 16) {
      b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      p += 16;
    } else {
      // The rest, after it ASCII (zeros), which continues nothing.
      std::memset(last, 0, sizeof last);
      std::memcpy(last, p, static_cast<std::size_t>(end - p));
      b = _mm_load_si128(reinterpret_cast<const __m128i*>(last));
      p = end;
    }
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(b));
    if (high == 0) {
      if (owed != 0) return false;
      continue;
    }
    // As signed bytes 80-FF are -128..-1, so "at least X" is "greater than
    // X-1"; ASCII bytes are greater too and are left out.
    const auto at_least = [&](int byte) {
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(b, _mm_set1_epi8(static_cast<char>(byte - 1 - 256))))) &
             high;
    };
    const unsigned from_c0 = at_least(0xC0), from_c2 = at_least(0xC2), from_e0 = at_least(0xE0),
                   from_f0 = at_least(0xF0), from_f5 = at_least(0xF5);
    const unsigned continuation = high & ~from_c0;
    const unsigned bad = (from_c0 & ~from_c2) | from_f5;
    const unsigned one_more = from_c2 & ~from_f5;    // C2-F4
    const unsigned two_more = from_e0 & ~from_f5;    // E0-F4
    const unsigned three_more = from_f0 & ~from_f5;  // F0-F4
    const unsigned asked = (one_more << 1 | two_more << 2 | three_more << 3 | owed) & 0xFFFF;
    if (bad != 0 || asked != continuation) return false;
    owed = (one_more >> 15 | two_more >> 14 | three_more >> 13) & 7;
  }
  return owed == 0;
}
#endif

}  // namespace

bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
#if defined(__SSE2__)
  return is_valid_utf8_by_blocks(p, p + s.size());
#else
  return is_valid_utf8_bytewise(p, p + s.size());
#endif
}

std::string text_to_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  // Through the lossless mapping, so that user-defined characters and bytes
  // that begin no character come back as they went when the text is
  // written out in Big5 again.
  return platform::big5_to_utf8(s);
}

std::string big5_from_latin1(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
      bytes += static_cast<char>((c & 0x03) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      ++i;
    } else {
      return std::string(utf8);
    }
  }
  return platform::big5_to_utf8(bytes);
}

std::string path_to_system(std::string_view path) {
  if (is_valid_utf8(path)) return std::string(path);
  // A file or folder named in Big5 bytes is that file, as the editor finds it.
  return platform::name_to_system(path);
}

std::string connection_to_system(std::string_view connection) {
  if (is_valid_utf8(connection)) return std::string(connection);
  std::string out;
  bool first = true;
  for (const std::string_view part : connection_parts(connection)) {
    if (!first) out += ';';
    first = false;
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      out += text_to_utf8(part);
    } else {
      out += text_to_utf8(part.substr(0, eq + 1));
      out += path_to_system(part.substr(eq + 1));
    }
  }
  return out;
}

}  // namespace dabrix
