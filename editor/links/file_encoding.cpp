#include "editor/links/file_encoding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "common/big5.h"
#include "convert/tranzel.h"
#include "editor/command/big5_strings.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/document/document_file.h"
#include "editor/core/host.h"
#include "editor/links/converter_binding.h"
#include "platform/codec.h"
#include "platform/regular_file.h"

namespace {

constexpr char UTF8_BOM[] = "\xEF\xBB\xBF";

bool has_bom(const std::string& bytes) { return bytes.compare(0, 3, UTF8_BOM) == 0; }

// Well-formed UTF-8: no stray continuation bytes, no cut or overlong
// sequences, no surrogates, nothing beyond U+10FFFF.
bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t more;
    unsigned lowest;
    if (c >= 0xC2 && c <= 0xDF) more = 1, lowest = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) more = 2, lowest = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) more = 3, lowest = 0x10000;
    else return false;
    if (i + more >= n) return false;  // cut off by the end
    unsigned code = c & (0x3F >> more);
    for (std::size_t k = 1; k <= more; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      code = code << 6 | (p[i + k] & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

// The 1-based line of the first byte where two texts differ.
int first_differing_line(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return 1 + static_cast<int>(std::count(a.begin(), a.begin() + static_cast<long>(i), '\n'));
}

// The file's bytes as Big5, and whether they come back unchanged.
bool decode_to_big5(FileEncoding encoding, const std::string& bytes, std::string& big5, bool& lossless) {
  if (encoding == FileEncoding::Utf8) {
    if (!is_valid_utf8(bytes)) return false;
    // The suite's Big5 and Unicode pair, both ways: what the editor writes
    // into a UTF-8 file (a user-defined character, the second of two codes
    // of one character, a byte that begins none) reads back as it was.
    const platform::Converted in = platform::utf8_to_big5(bytes, platform::Unconvertible::Replace);
    if (!in.ok) return false;
    big5 = in.text;
    lossless = in.bad == 0 && platform::big5_to_utf8(big5) == bytes;
    return true;
  }
  std::string back;
  if (!convert_gb_big5_characters(bytes, false, big5)) return false;
  lossless = convert_gb_big5_characters(big5, true, back) && back == bytes;
  return true;
}

// Whether every Big5 character of the text has a GB form. The library
// writes one that has none (a user-defined character, a code with no
// character, a byte that begins none) as □ or "?", or drops it; each code
// is asked about once.
bool has_gb_forms(std::string_view big5) {
  static std::array<signed char, 0x10000> known{};  // 1 has a form, -1 not, 0 not yet asked
  for (std::size_t i = 0; i < big5.size(); ++i) {
    const auto lead = static_cast<unsigned char>(big5[i]);
    if (lead < 0x80) continue;
    const bool pair = big5::is_strict_lead(lead) && i + 1 < big5.size() && big5::is_trail(big5[i + 1]);
    const std::string_view one = big5.substr(i, pair ? 2 : 1);
    const unsigned code = pair ? lead << 8 | static_cast<unsigned char>(big5[i + 1]) : lead;
    signed char& form = known[code];
    if (form == 0) {
      std::string gb;
      if (!convert_gb_big5_characters(one, true, gb)) return false;  // no library: nothing is known
      const bool box = code == 0xA1BC;                    // □ itself
      form = !gb.empty() && gb != "?" && (box || gb != "\xA1\xF5") ? 1 : -1;
    }
    if (form < 0) return false;
    if (pair) ++i;
  }
  return true;
}

// Whether every character of a Big5 reading is one in common use: ASCII,
// the symbols (A140-A3BF) and the frequent characters (A440-C67E), no byte
// that begins none. A character cut off by the end of the sample counts
// for nothing.
bool big5_reading_is_common(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (i + 1 == text.size()) return true;
    if (!big5::is_strict_lead(lead) || !big5::is_trail(text[i + 1])) return false;
    const unsigned code = lead << 8 | static_cast<unsigned char>(text[i + 1]);
    if (!((code >= 0xA140 && code <= 0xA3BF) || (code >= 0xA440 && code <= 0xC67E))) return false;
    i += 2;
  }
  return true;
}

// Whether a UTF-8 reading holds a character Big5 has no code for (the
// file would open read-only); a sequence cut off by the end of the sample
// counts for nothing.
bool utf8_reading_lacks_big5(std::string_view text) {
  std::size_t end = text.size();
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto b = static_cast<unsigned char>(text[text.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (length > back) end = text.size() - back;
    break;
  }
  return platform::utf8_to_big5(text.substr(0, end), platform::Unconvertible::Replace).bad > 0;
}

// How many times the double-byte character code stands in text whose
// lead bytes are 0x81 and above (Big5, GB).
int count_double_byte(std::string_view text, std::string_view code) {
  int n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < 0x81 || i + 1 == text.size()) continue;
    if (text.substr(i, 2) == code) ++n;
    ++i;
  }
  return n;
}

// The first line (1-based) of the file's text whose Big5 reading holds a
// character the conversion had no Big5 form for: "?" for a UTF-8
// character, the white square for a GB one (one more than the line had).
int first_unconvertible_line(FileEncoding encoding, std::string_view text, std::string_view big5) {
  std::size_t a = 0, b = 0;
  for (int line = 1;; ++line) {
    const std::size_t end_a = std::min(text.find('\n', a), text.size());
    const std::size_t end_b = std::min(big5.find('\n', b), big5.size());
    const std::string_view from = text.substr(a, end_a - a), to = big5.substr(b, end_b - b);
    const bool lost = encoding == FileEncoding::Utf8
                          ? platform::utf8_to_big5(from, platform::Unconvertible::Replace).bad > 0
                          : count_double_byte(to, "\xA1\xBC") > count_double_byte(from, "\xA1\xF5");
    if (lost) return line;
    if (end_a == text.size() || end_b == big5.size()) return 0;
    a = end_a + 1;
    b = end_b + 1;
  }
}

}  // namespace

TextFileForm text_file_form(const unsigned char* sample, std::size_t n) {
  TextFileForm form;
  const auto* end = sample + n;
  if (const auto* lf = std::find(sample, end, '\n'); lf != end) form.lf_line_ends = lf == sample || lf[-1] != '\r';
  // Plain ASCII reads the same in every encoding: only text with other
  // bytes is worth asking the library about.
  if (std::none_of(sample, end, [](unsigned char b) { return b >= 0x80; })) return form;
  const std::string text(reinterpret_cast<const char*>(sample), n);
  switch (detect_text_encoding(text.c_str())) {
    case TRANZEL_UTF8:
      // A short Big5 text may happen to be valid UTF-8 (簡讀 reads as ²Ū):
      // when the UTF-8 reading holds characters Big5 has no code for and
      // the Big5 one is all characters in common use, it is Big5.
      if (!(utf8_reading_lacks_big5(text) && big5_reading_is_common(text))) form.encoding = FileEncoding::Utf8;
      break;
    case TRANZEL_GB: form.encoding = FileEncoding::Gb; break;
    default: break;
  }
  return form;
}

int read_file_in_its_form(Document& doc, const std::string& path, const TextFileForm& form, int& lossy_line,
                          int* unconvertible_line) {
  lossy_line = 0;
  if (unconvertible_line) *unconvertible_line = 0;
  doc.lf_line_ends = form.lf_line_ends;
  std::string bytes;
  std::string why;
  if (form.encoding == FileEncoding::Big5 ||
      !platform::read_regular_file(path, std::numeric_limits<std::size_t>::max(), bytes, why))
    return read_document_file(doc, path);  // which refuses what is no plain file
  std::string text = bytes;
  bool bom = false;
  if (form.encoding == FileEncoding::Utf8 && has_bom(text)) {
    bom = true;
    text.erase(0, 3);
  }
  std::string big5;
  bool lossless = false;
  if (!decode_to_big5(form.encoding, text, big5, lossless)) {
    // Not text of that encoding after all: read as it is, so that a save
    // gives back the same bytes.
    return read_document_text(doc, bytes);
  }
  doc.encoding = form.encoding;
  doc.utf8_bom = bom;
  if (form.encoding == FileEncoding::Gb) doc.flags |= DOC_GB_CONVERTED;
  if (!lossless) {
    doc.read_only = true;
    std::string back;
    if (form.encoding == FileEncoding::Utf8)
      back = platform::big5_to_utf8(big5);
    else
      convert_gb_big5_characters(big5, true, back);
    lossy_line = first_differing_line(text, back);
    if (unconvertible_line) *unconvertible_line = first_unconvertible_line(form.encoding, text, big5);
  }
  return read_document_text(doc, big5);
}

void report_read_only_file(const Document& doc, int lossy_line) {
  char text[512];
  // The line that comes first is named, each kind by its own message.
  const auto first = [](int a, int b) { return a > 0 && (b == 0 || a <= b); };
  if (first(doc.first_dropped_line, doc.first_long_line) && first(doc.first_dropped_line, lossy_line))
    format_text(text, sizeof text, message_file_text(MSG_DROPPED_BYTES_READ_ONLY), {doc.name.c_str(), doc.first_dropped_line});
  else if (first(doc.first_long_line, lossy_line))
    format_text(text, sizeof text,
                message_file_text(doc.long_line_by_tab ? MSG_TAB_LINE_READ_ONLY : MSG_LONG_LINE_READ_ONLY),
                {doc.name.c_str(), doc.first_long_line});
  else
    format_text(text, sizeof text, message_file_text(MSG_OPENED_READ_ONLY), {doc.name.c_str(), lossy_line});
  editor_host().message_box_ok(text, "Scrivane");
}

bool encode_document_bytes(const Document& doc, std::string& bytes, bool first) {
  if (doc.encoding == FileEncoding::Big5) return true;
  std::string out;
  bool ok = false;
  if (doc.encoding == FileEncoding::Utf8) {
    // Every Big5 byte sequence has its UTF-8 form in the pair.
    ok = true;
    out = (doc.utf8_bom && first ? std::string(UTF8_BOM) : std::string()) + platform::big5_to_utf8(bytes);
  } else {
    ok = has_gb_forms(bytes) && convert_gb_big5_characters(bytes, true, out);
  }
  if (!ok) {
    error_number = ERR_CANNOT_ENCODE;
    return false;
  }
  bytes = std::move(out);
  return true;
}
