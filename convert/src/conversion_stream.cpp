#include "convert/src/conversion_stream.h"

#include "convert/src/converter.h"
#include "convert/src/split_conversion.h"
#include "platform/codec.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tranzel {

namespace {

// Big enough that the per-window work is small against the copying, small
// enough to stay in the second-level cache.
constexpr std::size_t kWindow = 64 * 1024;
// Code points handled per step of a Unicode conversion.
constexpr std::size_t kBatch = 4096;
// A Unicode conversion's runs go to the table and fix passes in smaller
// windows: each window's result comes back as code points (four bytes
// each) and then as output bytes, and every thread of a split conversion
// holds those buffers at once.
constexpr std::size_t kGlyphWindow = 4 * 1024;

}  // namespace

void BufferSink::put(const char* bytes, std::size_t n) {
  if (n == 0) return;
  if (!full_ && total_ < room_) std::memcpy(out_ + total_, bytes, std::min(n, room_ - total_));
  total_ += n;
  if (n >= 2) {
    before_last_ = static_cast<unsigned char>(bytes[n - 2]);
  } else {
    before_last_ = last_;
  }
  last_ = static_cast<unsigned char>(bytes[n - 1]);
}

void BufferSink::made(std::size_t n, std::uint16_t last_two) {
  total_ += n;
  if (n == 0) return;
  before_last_ = static_cast<unsigned char>(last_two >> 8);
  last_ = static_cast<unsigned char>(last_two & 0xFF);
}

std::string_view PassMark(std::string_view in, ByteSink& sink) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (in.substr(0, kMark.size()) != kMark) return in;
  sink.put(kMark.data(), kMark.size());
  return in.substr(kMark.size());
}

void ConvertDirect(const CodeTables& tables, const FixIndex& fixes, Direction d, std::string_view in,
                   BufferSink& sink, std::size_t threads) {
  in = PassMark(in, sink);
  const CodeTables::Lookup table = tables.lookup(d);
  std::size_t pos = ConvertInParts(table, fixes, in, sink, threads ? threads : threads_for(in.size()));
  for (;;) {
    const auto last_two = static_cast<std::uint16_t>(sink.before_last() << 8 | sink.last());
    const FixIndex::Sweep r = fixes.sweep(table, in, pos, sink.next(), sink.room(), last_two);
    sink.made(r.made, r.last_two);
    pos = r.pos;
    if (!r.full) break;
    sink.stop_writing();
  }
  // The end of the text, and whatever a source that ends inside a
  // character leaves: from the table's output, the general way.
  FixStream rest(tables, fixes, d, sink, in.size() - pos);
  rest.feed(in.substr(pos));
  rest.finish();
}

FixStream::FixStream(const CodeTables& tables, const FixIndex& fixes, Direction d, ByteSink& sink,
                     std::size_t size_hint)
    : tables_(tables), fixes_(fixes), direction_(d), sink_(sink), lookahead_(fixes.lookahead()) {
  // Room for a full window after the look-ahead that a drain leaves behind.
  const std::size_t room = std::min(kWindow, size_hint < kWindow ? size_hint + 16 : kWindow);
  window_.resize(room + 2 * lookahead_);
}

void FixStream::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    if (window_.size() - filled_ < 2) drain(false);
    if (has_lead_) {
      const char pair[2] = {lead_, bytes.front()};
      filled_ += tables_.table_pass_piece(std::string_view(pair, 2), direction_, window_.data() + filled_);
      has_lead_ = false;
      bytes.remove_prefix(1);
      continue;
    }
    const std::string_view piece = bytes.substr(0, window_.size() - filled_);
    const std::size_t done = tables_.table_pass_piece(piece, direction_, window_.data() + filled_);
    filled_ += done;
    bytes.remove_prefix(done);
    if (done < piece.size() && bytes.size() == 1) {
      // A lead byte ends what came so far: it waits for the next piece.
      lead_ = bytes.front();
      has_lead_ = true;
      bytes.remove_prefix(1);
    }
    if (filled_ == window_.size() || done < piece.size()) drain(false);
  }
}

void FixStream::finish() {
  has_lead_ = false;  // a lead byte without its trail byte is dropped
  drain(true);
}

void FixStream::drain(bool at_end) {
  // Until the end, positions stop short of the window's end by the
  // look-ahead, so each sees the same bytes as in the whole text.
  const std::size_t stop = at_end ? filled_ : (filled_ > lookahead_ ? filled_ - lookahead_ : 0);
  if (stop > pos_) {
    std::size_t length = 0;
    pos_ = fixes_.apply_window(window_.data(), filled_, pos_, stop, fixed_, length);
    sink_.put(fixed_.data(), length);
  }
  if (at_end) {
    filled_ = pos_ = 0;
    return;
  }
  std::memmove(window_.data(), window_.data() + pos_, filled_ - pos_);
  filled_ -= pos_;
  pos_ = 0;
}

void GlyphStream::Decoder::put(const char* bytes, std::size_t n) {
  pending_.append(bytes, n);
  decode(false);
}

void GlyphStream::Decoder::end_run() { decode(true); }

void GlyphStream::Decoder::decode(bool at_end) {
  // The table's output as characters: a duplicate code the table gives
  // is the character it shows (its selector, if any, passes beside it).
  const std::size_t used = decode_codepage_some(pending_, cp_, at_end, 0, *out, SIZE_MAX, false);
  pending_.erase(0, used);
}

namespace {

ConverterState& loaded_state() {
  ConverterState& s = state();
  if (!s.tables_loaded) LoadCodeTables();
  return s;
}

}  // namespace

GlyphStream::GlyphStream(int typeface, std::size_t size_hint)
    : from_(typeface == 0 ? CodePage::Gbk : CodePage::Big5),
      codes_(form_codes(from_)),
      tables_(loaded_state().tables),
      decoder_(typeface == 0 ? CodePage::Big5 : CodePage::Gbk),
      stream_(loaded_state().tables, typeface == 0 ? state().big5_side : state().gb_side,
              typeface == 0 ? GbToBig5 : Big5ToGb, decoder_, std::min(size_hint, kGlyphWindow)) {}

bool GlyphStream::has_no_form(unsigned code) const {
  if (from_ == CodePage::Gbk) {
    const unsigned image = tables_.gb_to_big5(code);
    return code != kGbWhiteSquare && (image == kBig5WhiteSquare || !codepage_has(image, CodePage::Big5));
  }
  const unsigned image = tables_.big5_to_gb(code);
  return code != kBig5WhiteSquare && (image == kGbWhiteSquare || !codepage_has(image, CodePage::Gbk));
}

void GlyphStream::feed(std::u32string_view text, std::u32string& out) {
  decoder_.out = &out;
  for (const char32_t c : text) {
    // Characters the source code page cannot hold (and its lone single
    // byte 0x80), and those the table has no form for (€, ¯ and ‧ would be
    // □), end the run and pass through as they are; the runs are converted
    // whole, so the fix pass sees their words.
    const unsigned code = c < 0x10000 ? codes_[c] : 0;
    if (c == 0) {
      run_bytes_ += '\0';
    } else if (code != 0 && code < 0x80) {
      run_bytes_ += static_cast<char>(code);
    } else if (code >= 0x100 && !has_no_form(code)) {
      run_bytes_ += static_cast<char>(code >> 8);
      run_bytes_ += static_cast<char>(code & 0xFF);
    } else {
      end_run();
      out += c;
      continue;
    }
    in_run_ = true;
    if (run_bytes_.size() >= kGlyphWindow) {
      stream_.feed(run_bytes_);
      run_bytes_.clear();
    }
  }
  if (!run_bytes_.empty()) {
    stream_.feed(run_bytes_);
    run_bytes_.clear();
  }
}

void GlyphStream::finish(std::u32string& out) {
  decoder_.out = &out;
  end_run();
}

void GlyphStream::end_run() {
  if (!in_run_) return;
  stream_.feed(run_bytes_);
  run_bytes_.clear();
  stream_.finish();
  decoder_.end_run();
  in_run_ = false;
}

namespace {

// Writes code points in one output form, a batch at a time.
class Encoder {
 public:
  Encoder(int outcode, ByteSink& sink) : outcode_(outcode), sink_(sink) {}
  // at_end: nothing follows these.
  void put(std::u32string_view text, bool at_end = false) {
    // In Big5 a character that two codes show waits for what follows it:
    // a selector there makes it the second code.
    std::u32string joined;
    if (held_) {
      joined.assign(1, held_);
      joined += text;
      text = joined;
      held_ = 0;
    }
    if (outcode_ == 4 && !at_end && !text.empty() && platform::big5_twin_code(text.back())) {
      held_ = text.back();
      text.remove_suffix(1);
    }
    bytes_.clear();
    switch (outcode_) {
      case 0: encode_utf16(text, true, bytes_); break;
      case 1: encode_utf16(text, false, bytes_); break;
      case 2: encode_utf8(text, bytes_); break;
      case 3: encode_codepage(text, CodePage::Gbk, bytes_); break;
      default: encode_codepage(text, CodePage::Big5, bytes_); break;
    }
    sink_.put(bytes_.data(), bytes_.size());
  }
  void finish() {
    const char32_t last = held_;
    held_ = 0;
    if (last) put(std::u32string_view(&last, 1), true);
  }

 private:
  char32_t held_ = 0;
  int outcode_;
  ByteSink& sink_;
  std::string bytes_;
};

}  // namespace

void UniConvert(std::string_view in, int incode, int outcode, bool bom, int typeface, ByteSink& sink) {
  if (incode == 3 && outcode == 4) {
    ConverterState& s = loaded_state();
    if (auto* buffer = dynamic_cast<BufferSink*>(&sink)) {
      ConvertDirect(s.tables, s.big5_side, GbToBig5, in, *buffer);
      return;
    }
    FixStream stream(s.tables, s.big5_side, GbToBig5, sink, in.size());
    stream.feed(PassMark(in, sink));
    stream.finish();
    return;
  }
  // Big5 stays Big5: the text never goes through GB, which would lose the
  // characters GB lacks.
  if (incode == 4 && outcode == 4) {
    sink.put(in.data(), in.size());
    return;
  }

  // The input's byte-order mark is no character; the output's is the one
  // the call asks for.
  auto starts = [&](std::string_view mark) { return in.substr(0, mark.size()) == mark; };
  if (incode == 0 && starts("\xFF\xFE")) in.remove_prefix(2);
  if (incode == 1 && starts("\xFE\xFF")) in.remove_prefix(2);
  if (incode == 2 && starts("\xEF\xBB\xBF")) in.remove_prefix(3);
  if (bom && outcode == 0) sink.put("\xFF\xFE", 2);
  if (bom && outcode == 1) sink.put("\xFE\xFF", 2);
  if (bom && outcode == 2) sink.put("\xEF\xBB\xBF", 3);
  // A Unicode form into itself, the characters kept: the text as it is.
  if (incode <= 2 && outcode == incode && typeface == 2) {
    sink.put(in.data(), in.size());
    return;
  }

  // Big5 output takes traditional forms through the GB -> Big5 table and
  // fix pass, for the characters GB holds (the others go to Big5 as they
  // are); with the characters kept every character goes as itself,
  // through the suite's pair.
  const int forms = UniConvertForms(outcode, typeface);
  if (forms == 2 && outcode == 2 && incode >= 3) {
    // A code page to UTF-8 as it is: straight from byte to byte.
    const CodePage cp = incode == 3 ? CodePage::Gbk : CodePage::Big5;
    constexpr std::size_t kPiece = 16 * 1024;
    char bytes[3 * kPiece + 8];  // a pair begun at the last place makes six
    for (std::size_t pos = 0; pos < in.size();) {
      std::size_t made = 0;
      pos = decode_codepage_utf8(in, cp, pos, pos + kPiece, bytes, made);
      sink.put(bytes, made);
    }
    return;
  }
  std::optional<GlyphStream> glyphs;
  if (forms != 2) glyphs.emplace(forms, in.size());
  Encoder encoder(outcode, sink);
  std::u32string text, changed;
  std::size_t pos = 0;
  while (pos < in.size()) {
    text.clear();
    switch (incode) {
      case 0: pos = decode_utf16_some(in, true, pos, text, kBatch); break;
      case 1: pos = decode_utf16_some(in, false, pos, text, kBatch); break;
      case 2: pos = decode_utf8_some(in, pos, text, kBatch); break;
      case 3: pos = decode_codepage_some(in, CodePage::Gbk, true, pos, text, kBatch); break;
      default: pos = decode_codepage_some(in, CodePage::Big5, true, pos, text, kBatch); break;
    }
    if (forms == 2) {
      encoder.put(text);
      continue;
    }
    changed.clear();
    glyphs->feed(text, changed);
    encoder.put(changed);
  }
  if (glyphs) {
    changed.clear();
    glyphs->finish(changed);
    encoder.put(changed);
  }
  encoder.finish();
}

}  // namespace tranzel
