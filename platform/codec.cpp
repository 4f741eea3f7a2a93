#include "platform/codec.h"

#include <iconv.h>

#include <array>
#include <cerrno>

namespace platform {

namespace {

constexpr std::size_t codepage_count = 5;

// Converters are costly to open, so each thread keeps the ones it used.
class ConverterCache {
 public:
  ConverterCache() { handles_.fill(invalid()); }
  ~ConverterCache() {
    for (iconv_t cd : handles_)
      if (cd != invalid()) iconv_close(cd);
  }
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;

  iconv_t get(Codepage from, Codepage to) {
    iconv_t& cd = handles_[static_cast<std::size_t>(from) * codepage_count +
                           static_cast<std::size_t>(to)];
    if (cd == invalid()) cd = iconv_open(iconv_name(to), iconv_name(from));
    if (cd != invalid()) iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the state
    return cd;
  }

 private:
  static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
  std::array<iconv_t, codepage_count * codepage_count> handles_{};
};

bool in_range(unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; }

// How many input bytes make up the character that could not be converted
// at the start of in, so that a bad spot is dropped, replaced or kept whole.
std::size_t bad_unit_length(std::string_view in, Codepage from) {
  if (in.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(in[0]);
  const auto b1 = in.size() > 1 ? static_cast<unsigned char>(in[1]) : 0;
  switch (from) {
    case Codepage::Big5:
      if (in_range(b0, 0x81, 0xFE) && in.size() > 1 &&
          (in_range(b1, 0x40, 0x7E) || in_range(b1, 0xA1, 0xFE)))
        return 2;
      return 1;
    case Codepage::Gbk:
      if (in_range(b0, 0x81, 0xFE) && in.size() > 1 && in_range(b1, 0x40, 0xFE) && b1 != 0x7F)
        return 2;
      return 1;
    case Codepage::Utf8: {
      // The length the lead byte announces, cut short at the first byte
      // that does not continue it.
      const std::size_t want = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
      std::size_t n = 1;
      while (n < want && n < in.size() && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80) ++n;
      return n;
    }
    case Codepage::Utf16LE:
    case Codepage::Utf16BE: {
      if (in.size() < 2) return in.size();
      auto unit = [&](std::size_t at) {
        const auto lo = static_cast<unsigned char>(in[at]);
        const auto hi = static_cast<unsigned char>(in[at + 1]);
        return from == Codepage::Utf16LE ? (hi << 8 | lo) : (lo << 8 | hi);
      };
      const int u = unit(0);
      if (u >= 0xD800 && u <= 0xDBFF && in.size() >= 4) {
        const int next = unit(2);
        if (next >= 0xDC00 && next <= 0xDFFF) return 4;
      }
      return 2;
    }
  }
  return 1;
}

std::string_view replacement(Codepage to) {
  switch (to) {
    case Codepage::Utf16LE: return std::string_view("?\0", 2);
    case Codepage::Utf16BE: return std::string_view("\0?", 2);
    default: return "?";
  }
}

}  // namespace

const char* iconv_name(Codepage cp) {
  switch (cp) {
    case Codepage::Big5: return "CP950";
    case Codepage::Gbk: return "CP936";
    case Codepage::Utf8: return "UTF-8";
    case Codepage::Utf16LE: return "UTF-16LE";
    case Codepage::Utf16BE: return "UTF-16BE";
  }
  return "UTF-8";
}

Converted convert(std::string_view in, Codepage from, Codepage to, const StandIn& stand_in) {
  Converted result;
  if (in.empty()) return result;
  thread_local ConverterCache cache;
  iconv_t cd = cache.get(from, to);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    result.ok = false;
    return result;
  }

  std::string& out = result.text;
  out.resize(in.size() * 2 + 16);
  std::size_t used = 0;
  char* src = const_cast<char*>(in.data());  // iconv takes char** but does not write
  std::size_t src_left = in.size();

  while (src_left > 0) {
    char* dst = out.data() + used;
    std::size_t dst_left = out.size() - used;
    const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    used = out.size() - dst_left;
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    if (errno != EILSEQ && errno != EINVAL) {  // should not happen; stop rather than spin
      result.ok = false;
      break;
    }
    // EILSEQ: an invalid sequence or a character the target lacks.
    // EINVAL: the input ends inside a character; that tail is one bad spot.
    const std::string_view rest(src, src_left);
    const std::size_t skip = errno == EINVAL ? src_left : bad_unit_length(rest, from);
    ++result.bad;
    out.resize(used);
    if (!stand_in(rest.substr(0, skip), out)) {
      result.ok = false;
      return result;
    }
    used = out.size();
    out.resize(used + src_left * 2 + 16);
    src += skip;
    src_left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
  return result;
}

Converted convert(std::string_view in, Codepage from, Codepage to, Unconvertible policy) {
  return convert(in, from, to, [&](std::string_view bad, std::string& out) {
    switch (policy) {
      case Unconvertible::Fail: return false;
      case Unconvertible::Replace: out += replacement(to); break;
      case Unconvertible::Keep: out += bad; break;
      case Unconvertible::Skip: break;
    }
    return true;
  });
}

}  // namespace platform
