#include "convert/src/unicode_text.h"

#include "convert/src/code_tables.h"
#include "convert/src/resources.h"
#include "common/big5.h"
#include "platform/codec.h"

#include <algorithm>
#include <array>
#include <vector>
#include <memory>
#include <mutex>

namespace tranzel {

namespace {

bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool is_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

void put_unit(std::string& out, unsigned u, bool le) {
  char a = static_cast<char>(u & 0xFF), b = static_cast<char>(u >> 8);
  if (le) {
    out += a;
    out += b;
  } else {
    out += b;
    out += a;
  }
}

struct Page {
  const std::uint16_t* single;
  const std::uint16_t* dbl;
  std::vector<std::uint16_t> encode;  // unit -> code, 0 = none
  std::vector<std::uint16_t> own_dbl;  // where dbl points when it is made here
  // The code page as the system has it (no user-defined areas, a
  // duplicate code as its twin's character alone).
  const std::uint16_t* plain_dbl;
  // encode less the user-defined code points.
  std::vector<std::uint16_t> form_codes;
};

// Where a Big5 code's entry says that it is one of the codes CP950 maps onto
// another code's character: it is that character and a variation selector.
// A selector is never a character of a double-byte code by itself.
constexpr std::uint16_t kTwinMark = static_cast<std::uint16_t>(platform::big5_twin_selector);
// A Big5 byte b (0x80-0xFF) that begins no character is U+F800 + b in the
// suite's pair.
constexpr char32_t kStrayBase = 0xF800;

// Big5 through Unicode as the suite's other programs take it (the editor,
// its windows, the clipboard), without loss: the user-defined areas in the
// Private Use Area as code page 950 puts them, and each code that CP950
// maps onto another code's character as that character and VARIATION
// SELECTOR-1 (see platform/codec.h). The system's CP950 has neither.
std::vector<std::uint16_t> big5_double(const std::uint16_t* dbl) {
  std::vector<std::uint16_t> out(dbl, dbl + 126 * 256);
  for (unsigned i = 0; i < out.size(); ++i) {
    const unsigned code = (0x81 + i / 256) << 8 | (i % 256);
    if (const char32_t user = platform::big5_user_code_point(code)) out[i] = static_cast<std::uint16_t>(user);
    else if (platform::big5_twin_character(code)) out[i] = kTwinMark;
  }
  return out;
}

Page build_page(const std::uint16_t* single, const std::uint16_t* dbl,
                const res::EncodeOverride* overrides, std::size_t n_overrides) {
  Page p{single, dbl, std::vector<std::uint16_t>(0x10000, 0), {}, dbl, {}};
  for (unsigned b = 1; b < 0x80; ++b) p.encode[b] = static_cast<std::uint16_t>(b);
  for (unsigned b = 0x80; b < 0x100; ++b) {
    std::uint16_t u = single[b - 0x80];
    if (u && !p.encode[u]) p.encode[u] = static_cast<std::uint16_t>(b);
  }
  for (unsigned i = 0; i < 126 * 256; ++i) {
    std::uint16_t u = dbl[i];
    if (u && u != kTwinMark && !p.encode[u]) p.encode[u] = static_cast<std::uint16_t>((0x81 + i / 256) << 8 | (i % 256));
  }
  for (std::size_t k = 0; k < n_overrides; ++k) p.encode[overrides[k].unit] = overrides[k].code;
  p.form_codes = p.encode;
  std::fill(p.form_codes.begin() + 0xE000, p.form_codes.begin() + 0xF849, 0);
  return p;
}

const Page& page(CodePage cp) {
  // Built once; the library is used from one thread, but a test runner may
  // not be, and call_once costs nothing after the first time.
  static std::once_flag once;
  static std::unique_ptr<Page> gbk, big5;
  std::call_once(once, [] {
    gbk = std::make_unique<Page>(build_page(res::kCp936Single, res::kCp936Double,
                                            res::kCp936Overrides, res::kCp936OverrideCount));
    std::vector<std::uint16_t> dbl = big5_double(res::kCp950Double);
    big5 = std::make_unique<Page>(build_page(res::kCp950Single, dbl.data(),
                                             res::kCp950Overrides, res::kCp950OverrideCount));
    big5->own_dbl = std::move(dbl);
    big5->dbl = big5->own_dbl.data();
    big5->plain_dbl = res::kCp950Double;
  });
  return cp == CodePage::Gbk ? *gbk : *big5;
}

}  // namespace

std::u32string decode_utf16(std::string_view bytes, bool le) {
  std::u32string out;
  out.reserve(bytes.size() / 2);
  decode_utf16_some(bytes, le, 0, out, bytes.size());
  return out;
}

std::size_t decode_utf16_some(std::string_view bytes, bool le, std::size_t pos, std::u32string& out,
                              std::size_t max) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t k) -> char32_t {
    return le ? (p[2 * k] | p[2 * k + 1] << 8) : (p[2 * k] << 8 | p[2 * k + 1]);
  };
  std::size_t k = pos / 2;
  for (std::size_t made = 0; k < units && made < max; ++k, ++made) {
    char32_t u = unit(k);
    if (is_high_surrogate(u) && k + 1 < units && is_low_surrogate(unit(k + 1))) {
      out += 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else {
      out += u;
    }
  }
  return k < units ? 2 * k : bytes.size();
}

void encode_utf16(std::u32string_view text, bool le, std::string& out) {
  out.reserve(out.size() + text.size() * 2);
  for (char32_t c : text) {
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      put_unit(out, 0xD800 + (c >> 10), le);
      put_unit(out, 0xDC00 + (c & 0x3FF), le);
    } else {
      put_unit(out, c > 0x10FFFF ? kReplacement : c, le);
    }
  }
}

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  decode_utf8_some(bytes, 0, out, bytes.size());
  return out;
}

std::size_t decode_utf8_some(std::string_view bytes, std::size_t pos, std::u32string& out, std::size_t max) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = pos;
  for (std::size_t made = 0; i < n && made < max; ++made) {
    unsigned char c = p[i];
    if (c < 0x80) {
      out += c;
      ++i;
      continue;
    }
    std::size_t len;
    char32_t cp, min;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k < len && i + k < n && (p[i + k] & 0xC0) == 0x80; ++k) cp = cp << 6 | (p[i + k] & 0x3F);
    if (k < len) {  // cut off, or broken by a byte that continues nothing
      out += kReplacement;
      i += k;
      continue;
    }
    // Overlong forms, encoded surrogates and values past U+10FFFF are not
    // characters; the whole sequence stands for one replacement.
    out += (cp < min || is_surrogate(cp) || cp > 0x10FFFF) ? kReplacement : cp;
    i += len;
  }
  return i;
}

void encode_utf8(std::u32string_view text, std::string& out) {
  out.reserve(out.size() + text.size() * 3);
  for (char32_t c : text) {
    if (is_surrogate(c) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

std::u32string decode_codepage(std::string_view bytes, CodePage cp) {
  std::u32string out;
  out.reserve(bytes.size());
  decode_codepage_some(bytes, cp, true, 0, out, bytes.size());
  return out;
}

namespace {

// The character at p[i] (i < n) of a code page's text, as code points
// given to put: one, or two (a duplicate code's character and its
// selector; a Big5 lead and trail byte that make no character). Returns
// the position after it, or i for a lead byte that ends the bytes so far
// when more may follow (!at_end). Twins: whether dbl marks the duplicate
// codes (Big5 with selectors); without, every entry is a character or none.
template <bool Twins, class Put>
inline std::size_t decode_one(const Page& pg, const std::uint16_t* dbl, const unsigned char* p, std::size_t n,
                              std::size_t i, bool at_end, Put&& put) {
  const unsigned char c = p[i];
  if (c < 0x80) {
    put(c);
    return i + 1;
  }
  if (c == 0x80 || c == 0xFF || i + 1 >= n) {
    if (c != 0x80 && c != 0xFF && !at_end) return i;  // its trail byte is still to come
    const std::uint16_t u = pg.single[c - 0x80];
    put(u ? char32_t{u} : Twins ? kStrayBase + c : kReplacement);
    return i + 1;
  }
  const std::uint16_t u = dbl[(c - 0x81) * 256 + p[i + 1]];
  if (Twins && u == kTwinMark) {
    put(platform::big5_twin_character(static_cast<unsigned>(c) << 8 | p[i + 1]));
    put(platform::big5_twin_selector);
    return i + 2;
  }
  if (u) {
    put(u);
    return i + 2;
  }
  if (Twins) {
    // No character, through the suite's pair: each byte that begins none
    // keeps its value. A lead byte and a trail byte that make no character
    // are two; a lead byte before any other byte is one, and the byte
    // after it is read again.
    put(kStrayBase + c);
    if (!big5::is_trail(p[i + 1])) return i + 1;
    put(kStrayBase + p[i + 1]);
    return i + 2;
  }
  // No character: a lead byte before a byte that cannot follow it is
  // replaced alone, so that the byte after it (a line feed) is kept.
  put(kReplacement);
  return i + (CannotTrail(p[i + 1]) ? 1 : 2);
}

template <bool Twins>
std::size_t decode_some(const Page& pg, const std::uint16_t* dbl, std::string_view bytes, bool at_end,
                        std::size_t pos, std::u32string& out, std::size_t max) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const auto put = [&out](char32_t c) { out += c; };
  std::size_t i = pos;
  for (std::size_t made = 0; i < n && made < max; ++made) {
    const std::size_t next = decode_one<Twins>(pg, dbl, p, n, i, at_end, put);
    if (next == i) break;
    i = next;
  }
  return i;
}

}  // namespace

std::size_t decode_codepage_some(std::string_view bytes, CodePage cp, bool at_end, std::size_t pos,
                                 std::u32string& out, std::size_t max, bool selectors) {
  const Page& pg = page(cp);
  if (selectors && cp == CodePage::Big5) return decode_some<true>(pg, pg.dbl, bytes, at_end, pos, out, max);
  return decode_some<false>(pg, pg.plain_dbl, bytes, at_end, pos, out, max);
}

namespace {

// A code point of the Basic Multilingual Plane in UTF-8, as encode_utf8
// writes it.
inline char* put_utf8(char32_t c, char* o) {
  if (is_surrogate(c)) c = kReplacement;
  if (c < 0x80) {
    *o++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *o++ = static_cast<char>(0xC0 | c >> 6);
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *o++ = static_cast<char>(0xE0 | c >> 12);
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return o;
}

template <bool Twins>
std::size_t utf8_some(const Page& pg, const std::uint16_t* dbl, std::string_view bytes, std::size_t pos,
                      std::size_t stop, char* out, std::size_t& made) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  char* o = out;
  const auto put = [&o](char32_t c) { o = put_utf8(c, o); };
  std::size_t i = pos;
  while (i < stop) {
    if (p[i] < 0x80) {  // the common case, without the call
      *o++ = static_cast<char>(p[i++]);
      continue;
    }
    i = decode_one<Twins>(pg, dbl, p, n, i, true, put);
  }
  made = static_cast<std::size_t>(o - out);
  return i;
}

}  // namespace

std::size_t decode_codepage_utf8(std::string_view bytes, CodePage cp, std::size_t pos, std::size_t stop, char* out,
                                 std::size_t& made) {
  const Page& pg = page(cp);
  stop = std::min(stop, bytes.size());
  if (cp == CodePage::Big5) return utf8_some<true>(pg, pg.dbl, bytes, pos, stop, out, made);
  return utf8_some<false>(pg, pg.plain_dbl, bytes, pos, stop, out, made);
}

unsigned codepage_code(char32_t c, CodePage cp) {
  if (c >= 0x10000) return 0;
  return page(cp).encode[c];
}

bool codepage_has(unsigned code, CodePage cp) {
  if (code < 0x8100 || code > 0xFEFF) return false;
  return page(cp).plain_dbl[((code >> 8) - 0x81) * 256 + (code & 0xFF)] != 0;
}

const std::uint16_t* codepage_codes(CodePage cp) { return page(cp).encode.data(); }

const std::uint16_t* form_codes(CodePage cp) { return page(cp).form_codes.data(); }

void encode_codepage(std::u32string_view text, CodePage cp, std::string& out) {
  const Page& pg = page(cp);
  out.reserve(out.size() + text.size() * 2);
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char32_t c = text[k];
    unsigned code = c == 0 ? 0x100 : (c < 0x10000 ? pg.encode[c] : 0);
    if (code == 0 && cp == CodePage::Big5 && c == platform::big5_twin_selector && k > 0) {
      // The selector after a character that a second Big5 code shows too
      // stands for that code.
      if (const unsigned twin = platform::big5_twin_code(text[k - 1]); twin && out.size() >= 2) {
        out[out.size() - 2] = static_cast<char>(twin >> 8);
        out.back() = static_cast<char>(twin & 0xFF);
        continue;
      }
    }
    if (code == 0 && cp == CodePage::Big5 && c >= kStrayBase + 0x80 && c <= kStrayBase + 0xFF) {
      out += static_cast<char>(c - kStrayBase);  // a byte that begins no character, as it was
      continue;
    }
    if (c == 0) {
      out += '\0';
    } else if (code == 0) {
      out += '?';
    } else if (code < 0x100) {
      out += static_cast<char>(code);
    } else {
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
    }
  }
}

}  // namespace tranzel
