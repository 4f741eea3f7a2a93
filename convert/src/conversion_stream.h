#pragma once
// Conversions that run from the caller's input straight into the caller's
// output. The table pass and the fix pass work on a small window that moves
// along the text, so no stage holds a copy of the whole text: a conversion
// reads its input once and writes each output byte once, and its memory
// does not grow with the text.
#include "convert/src/code_tables.h"
#include "convert/src/fix_index.h"
#include "convert/src/unicode_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tranzel {

// Where converted bytes go, a piece at a time.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void put(const char* bytes, std::size_t n) = 0;
};

// Appends to a string.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void put(const char* bytes, std::size_t n) override { out_.append(bytes, n); }

 private:
  std::string& out_;
};

// Writes into a buffer of a fixed size, or only counts when there is none.
// Bytes past the end are counted but not written. The last two bytes are
// kept for the terminator rule.
class BufferSink final : public ByteSink {
 public:
  BufferSink(char* out, std::size_t room) : out_(out), room_(out ? room : 0) {}
  void put(const char* bytes, std::size_t n) override;

  std::size_t total() const { return total_; }
  bool overflowed() const { return total_ > room_ || full_; }
  unsigned char last() const { return last_; }
  unsigned char before_last() const { return before_last_; }

  // For a writer that fills the buffer itself: where the next byte goes
  // (null when only counting or once full) and the room there; then what
  // it made there (or counted) and the last two bytes of all made so far.
  char* next() const { return out_ && !full_ && total_ < room_ ? out_ + total_ : nullptr; }
  std::size_t room() const { return total_ < room_ ? room_ - total_ : 0; }
  void made(std::size_t n, std::uint16_t last_two);
  // The next bytes did not fit: from now on only count.
  void stop_writing() { full_ = true; }
  // Whether the room past what is made may be written over on the way
  // (the library's own memory, not a caller's buffer).
  bool scratch() const { return scratch_; }
  void allow_scratch() { scratch_ = true; }

 private:
  char* out_;
  std::size_t room_;
  bool scratch_ = false;
  std::size_t total_ = 0;
  unsigned char last_ = 0, before_last_ = 0;
  bool full_ = false;
};

// The table pass and then the fix pass of one direction, over a text fed
// in pieces. Its output is what ConvertStream gives for the whole text.
class FixStream {
 public:
  // size_hint: the text's length when known, so that short texts get a
  // small window.
  FixStream(const CodeTables& tables, const FixIndex& fixes, Direction d, ByteSink& sink,
            std::size_t size_hint = SIZE_MAX);

  // More of the text; a lead byte at the end waits for its trail byte.
  void feed(std::string_view bytes);
  // The end of the text (a lead byte left alone is dropped); the stream is
  // then ready for a new text.
  void finish();

 private:
  // Runs the fix pass over the window as far as is safe (everything when
  // the text has ended) and moves what is left to the window's start.
  void drain(bool at_end);

  const CodeTables& tables_;
  const FixIndex& fixes_;
  const Direction direction_;
  ByteSink& sink_;
  const std::size_t lookahead_;
  std::string window_;  // table-pass output
  std::size_t filled_ = 0, pos_ = 0;
  std::string fixed_;  // fix-pass output of one window
  bool has_lead_ = false;
  char lead_ = 0;
};

// A UTF-8 byte-order mark that opens a GB or Big5 text is no character of
// it: it goes to the sink as it is, and the returned rest of the text is
// converted after it (else the mark's last byte would take the first
// character's lead byte as its trail).
std::string_view PassMark(std::string_view in, ByteSink& sink);

// Table pass and fix pass of a whole text straight into the sink's buffer
// (or counted), in one sweep over the input; a long text in parts on
// several threads (threads 0: as many as the text and the machine call for).
void ConvertDirect(const CodeTables& tables, const FixIndex& fixes, Direction d, std::string_view in,
                   BufferSink& sink, std::size_t threads = 0);

// The change of character forms of a Unicode text (typeface 0: to
// traditional, 1: to simplified) as a stream: runs of characters that the
// source code page holds go through its table and fix passes, the others
// pass unchanged. Output is what ConvertGlyphs gives for the whole text.
class GlyphStream {
 public:
  GlyphStream(int typeface, std::size_t size_hint = SIZE_MAX);
  void feed(std::u32string_view text, std::u32string& out);
  void finish(std::u32string& out);

 private:
  // Decodes the fix pass's output of the current run into code points.
  class Decoder final : public ByteSink {
   public:
    explicit Decoder(CodePage cp) : cp_(cp) {}
    void put(const char* bytes, std::size_t n) override;
    void end_run();
    std::u32string* out = nullptr;

   private:
    void decode(bool at_end);
    CodePage cp_;
    std::string pending_;
  };

  void end_run();

  // Whether the table has no form for a code of the run's code page: it
  // gives the other side's white square for it, or a code the other code
  // page has no character for (€ to GB18030's A2E3, which 936 lacks).
  bool has_no_form(unsigned code) const;

  const CodePage from_;
  const std::uint16_t* codes_;
  const CodeTables& tables_;
  Decoder decoder_;
  FixStream stream_;
  std::string run_bytes_;  // the run's bytes not yet fed
  bool in_run_ = false;
};

// The change of character forms uniconvert makes on its way to outcode
// (0: to traditional, 1: to simplified, 2: none): Big5 output takes the
// traditional forms unless the characters are kept (typeface 2).
constexpr int UniConvertForms(int outcode, int typeface) { return outcode == 4 && typeface != 2 ? 0 : typeface; }

// uniconvert's work, from the input (after its length was settled) into
// the sink; codes and typeface already checked.
void UniConvert(std::string_view in, int incode, int outcode, bool bom, int typeface, ByteSink& sink);

}  // namespace tranzel
