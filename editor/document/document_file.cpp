#include "editor/document/document_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/resource.h>
#include <sys/types.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "editor/core/errors.h"
#include "editor/core/host.h"
#include "editor/core/messages.h"
#include "editor/document/file_services.h"
#include "editor/document/kept_old_text.h"
#include "editor/document/line_store.h"
#include "editor/document/private_copy.h"
#include "platform/atomic_file.h"
#include "platform/extended_attributes.h"
#include "platform/folders.h"
#include "platform/held_folder.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/stopping_signals.h"

FileOptions file_options;

namespace {

constexpr unsigned char TAB = 9, LF = 10, CR = 13, CTRL_Z = 26;

// The index of the first byte below 0x20 in bytes[from, end), or end.
// Eight bytes at a time: a byte below 0x20 borrows in `w - 0x20...` and
// has its top bit clear, and the lowest byte so flagged (the first one in
// memory on a little-endian machine) is one.
std::size_t next_control_byte(const unsigned char* bytes, std::size_t from, std::size_t end) {
#if defined(__SSE2__)
  // Sixteen at a time where the machine has it: a byte is below 0x20 when
  // the unsigned minimum of it and 0x1F is the byte itself.
  const __m128i top = _mm_set1_epi8(0x1F);
  while (from + 16 <= end) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v))))
      return from + static_cast<std::size_t>(std::countr_zero(mask));
    from += 16;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  while (std::endian::native == std::endian::little && from + 8 <= end) {
    std::uint64_t w;
    std::memcpy(&w, bytes + from, 8);
    if (const std::uint64_t flagged = (w - kOnes * 0x20) & ~w & (kOnes * 0x80))
      return from + static_cast<std::size_t>(std::countr_zero(flagged) / 8);
    from += 8;
  }
  while (from < end && bytes[from] >= 0x20) ++from;
  return from;
}

// Turns the bytes of a file into lines as a load does: CR LF, LF and CR end
// a line, a TAB becomes blanks, NUL bytes are dropped, a ^Z ends the text,
// and lines are cut at the line limit or the wrap width without splitting a
// Big5 character. Each line goes to the sink with the place it began:
//   bool Sink::line(const char* text, int length, const LineStart& start)
// whose false stops the reading. The bytes may come in pieces of any size.
template <class Sink>
class LineReader {
 public:
  LineReader(Sink& sink, const ReadRules& rules, const LineStart& from)
      : sink_(sink), start_(from), previous_(from.previous), appended_(from.appended) {
    expand_tabs_ = rules.expand_tabs && rules.tab_width > 0;
    tab_width_ = rules.tab_width;
    wrap_width_ = rules.wrap_width;
    limit_ = wrap_width_ > 0 && wrap_width_ < LOAD_LINE_MAX_LENGTH ? wrap_width_ : LOAD_LINE_MAX_LENGTH;
    special_[CR] = special_[LF] = special_[0] = true;
    special_[TAB] = expand_tabs_;
    special_[CTRL_Z] = !rules.ignore_eof;
    if (from.carry) {
      line_[0] = static_cast<char>(from.carry_byte);
      count_ = 1;
    }
  }

  // Reads `got` bytes that lie at offset `at` of the file. False when the
  // sink stopped the reading or a ^Z ended the text (ended() tells).
  bool read(const unsigned char* chunk, std::size_t got, std::int64_t at) {
    for (std::size_t i = 0; i < got;) {
      const unsigned char b = chunk[i];
      if (!special_[b]) {
        // Every special byte is a control byte: runs of text are found a
        // word at a time, and a control byte of no meaning is text too.
        std::size_t end = i + 1;
        while ((end = next_control_byte(chunk, end, got)) < got && !special_[chunk[end]]) ++end;
        if (end < got && (chunk[end] == CR || chunk[end] == LF) && count_ == 0 &&
            end - i <= static_cast<std::size_t>(limit_)) {
          // A whole line of its own, ended by the line end after it: it
          // goes to the sink straight from the input.
          previous_ = chunk[end];
          if (!emit(reinterpret_cast<const char*>(chunk + i), static_cast<int>(end - i), at + static_cast<std::int64_t>(end) + 1)) return false;
          i = end + 1;
          continue;
        }
        std::size_t taken = ordinary_run(chunk + i, end - i);
        if (taken == 0) {
          if (!ordinary(b, at + static_cast<std::int64_t>(i))) return false;
          taken = 1;
        }
        i += taken;
        previous_ = chunk[i - 1];
        continue;
      }
      if (b == TAB) {
        tab();
      } else if (b == CR || b == LF) {
        // CR LF, LF and CR each end one line; a CR or LF after a CR ends none.
        if (previous_ != CR) {
          previous_ = b;
          if (!emit(line_, count_, at + static_cast<std::int64_t>(i) + 1)) return false;
          ++i;
          continue;
        }
      } else if (b == CTRL_Z) {
        ended_ = true;
        end_offset_ = at + static_cast<std::int64_t>(i);
        end_line_ = lines_out_ - cuts_ + 1;
        return false;
      }
      // NUL bytes are dropped, and a save would not write them back.
      if (b == 0 && first_nul_line_ == 0) first_nul_line_ = lines_out_ - cuts_ + 1;
      previous_ = b;
      ++i;
    }
    return true;
  }

  // The end of the text: the line begun, or one empty line when none was
  // made at all.
  bool finish() { return (count_ != 0 || !appended_) ? emit(line_, count_, start_.offset) : true; }

  bool ended() const { return ended_; }
  std::int64_t end_offset() const { return end_offset_; }
  // The first line of the text (1-based) that was longer than the line
  // limit, 0 when none was.
  std::int32_t first_long_line() const { return first_long_line_; }
  // Whether a TAB of that line, expanded to blanks, took it past the limit
  // (its own bytes may fit).
  bool first_long_line_by_tab() const { return first_long_line_by_tab_; }
  // Whether that TAB was left out, rather than the line cut.
  bool first_long_line_tab_dropped() const { return first_long_line_tab_dropped_; }
  // The line of the first NUL byte, 0 when none was; the line a ^Z ended
  // the text in.
  std::int32_t first_nul_line() const { return first_nul_line_; }
  std::int32_t end_line() const { return end_line_; }

 private:
  void note_long_line(bool tab_dropped = false) {
    // Every line before it came whole or was cut by the wrap width.
    if (first_long_line_ != 0) return;
    first_long_line_ = lines_out_ - cuts_ + 1;
    first_long_line_by_tab_ = tab_in_line_;
    first_long_line_tab_dropped_ = tab_dropped;
  }

  // Hands the line over; the next one begins at `next` with what the
  // reading carries into it.
  bool emit(const char* text, int length, std::int64_t next, bool carry = false, unsigned char carry_byte = 0) {
    const bool ok = sink_.line(text, length, start_);
    start_ = LineStart{next, static_cast<std::int16_t>(previous_), carry, carry_byte, true};
    appended_ = true;
    tab_in_line_ = false;
    ++lines_out_;
    count_ = carry ? 1 : 0;
    if (carry) line_[0] = static_cast<char>(carry_byte);
    return ok;
  }

  void tab() {
    const int stop = (count_ / tab_width_ + 1) * tab_width_;
    if (stop < LINE_MAX_LENGTH) {
      std::memset(line_ + count_, ' ', static_cast<std::size_t>(stop - count_));
      count_ = stop;
      tab_in_line_ = true;
    } else {
      tab_in_line_ = true;
      note_long_line(true);  // a stop at 4096 or beyond drops the TAB
    }
  }

  // Byte b at offset `at`; a full line is cut before it.
  bool ordinary(unsigned char b, std::int64_t at) {
    if (count_ >= LOAD_LINE_MAX_LENGTH || (wrap_width_ > 0 && count_ >= wrap_width_)) {
      // A cut the wrap width asked for is the user's; one at the line
      // limit changes the file's text.
      if (wrap_width_ <= 0 || count_ < wrap_width_) note_long_line();
      line_[count_] = static_cast<char>(b);
      int last_lead = -1;
      for (int i = 0; i <= count_;) {
        if (static_cast<unsigned char>(line_[i]) & 0x80) {
          last_lead = i;
          i += 2;
        } else {
          i += 1;
        }
      }
      if (last_lead == count_ - 1 && last_lead > 0) {
        // b would be the trail of the last character: it moves down whole.
        ++cuts_;
        if (!emit(line_, count_ - 1, at, true, static_cast<unsigned char>(line_[last_lead]))) return false;
      } else if (last_lead != count_ - 1) {
        ++cuts_;
        if (!emit(line_, count_, at)) return false;
      }
      // else: a wrap width of 1 holding a lone lead byte keeps its trail.
    }
    line_[count_++] = static_cast<char>(b);
    return true;
  }

  // Takes as many ordinary bytes as fit below the line limit at once;
  // returns how many (0 when the line is full and the next byte must go
  // through ordinary()).
  std::size_t ordinary_run(const unsigned char* bytes, std::size_t n) {
    if (count_ >= limit_) return 0;
    const std::size_t k = std::min(n, static_cast<std::size_t>(limit_ - count_));
    std::memcpy(line_ + count_, bytes, k);
    count_ += static_cast<int>(k);
    return k;
  }

  Sink& sink_;
  LineStart start_;          // where the line being built began
  int previous_;
  bool appended_;
  bool expand_tabs_ = true;
  int tab_width_ = 8;
  int wrap_width_ = 0;
  int limit_ = LOAD_LINE_MAX_LENGTH;
  bool special_[256] = {};   // bytes with a meaning of their own
  bool ended_ = false;
  std::int64_t end_offset_ = 0;
  char line_[LINE_MAX_LENGTH];
  int count_ = 0;
  std::int32_t lines_out_ = 0;  // lines handed over so far
  std::int32_t cuts_ = 0;       // of them, parts of a longer line of the text
  std::int32_t first_long_line_ = 0;
  bool first_long_line_by_tab_ = false;
  bool first_long_line_tab_dropped_ = false;
  bool tab_in_line_ = false;  // the line being built holds a TAB's blanks
  std::int32_t first_nul_line_ = 0;
  std::int32_t end_line_ = 0;
};

}  // namespace

std::int64_t file_size_of_stream(std::FILE* stream) {
  struct stat st;
  if (!stream || ::fstat(::fileno(stream), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

namespace {

// The lines of a load go into the document's blocks. Read through a private
// copy, each block remembers where in the copy it begins and its lines are
// only counted: its page is read from the copy when first needed, and being
// clean, its frame is later reused without writing it out. Without a copy
// every page is filled and dirty, to be written to the swap file when its
// frame is needed.
class LoadSink {
 public:
  LoadSink(Document& doc, PrivateCopy* copy) : doc_(doc), copy_(copy) {}
  ~LoadSink() { release(); }
  LoadSink(const LoadSink&) = delete;
  LoadSink& operator=(const LoadSink&) = delete;

  bool line(const char* text, int length, const LineStart& start) {
    const int size = line_header_size + length;
    if (!block_ || block_->used + static_cast<std::uint32_t>(size) > static_cast<std::uint32_t>(PAGE_SIZE)) {
      close_block();
      if (!open_block(start)) return false;
    }
    // A block read from the copy and not in memory is only counted.
    if (!page_ && (!block_->source || block_->frame >= 0)) {
      if (lock_block_page(block_) != 0) return false;
      page_ = frame_data(block_->frame);
      if (!block_->source) mark_frame_dirty(block_->frame);
    }
    if (page_) write_line_record(page_ + block_->used, text, length);
    doc_.current_block = block_;
    doc_.current_offset = static_cast<std::int32_t>(block_->used);
    block_->used += static_cast<std::uint32_t>(size);
    block_->line_count += 1;
    doc_.total_bytes += size;
    doc_.line_count += 1;
    return true;
  }

  // The copy ends short of the file: the rest is read from the file itself,
  // so from the block being filled on the pages are kept as any others.
  bool leave_copy() {
    copy_ = nullptr;
    if (!block_ || !block_->source) return true;
    if (!page_) {
      if (lock_block_page(block_) != 0) return false;
      page_ = frame_data(block_->frame);
    }
    mark_frame_dirty(block_->frame);
    return true;
  }

  // Lets the page being filled go, before other work on the pool.
  void release() {
    if (page_) unlock_page_frame(block_->frame);
    page_ = nullptr;
  }

  void close_block() {
    release();
    block_ = nullptr;
  }

 private:
  bool open_block(const LineStart& start) {
    LineBlock* block = copy_ ? new_unread_block(doc_, copy_, start) : new_line_block(doc_);
    if (!block) return false;
    link_block_last(block, doc_);
    block_ = block;
    return true;
  }

  Document& doc_;
  PrivateCopy* copy_;
  LineBlock* block_ = nullptr;
  unsigned char* page_ = nullptr;  // block_'s page, locked
};

// Lines read again into one block's page, up to the number it holds.
class PageSink {
 public:
  PageSink(unsigned char* page, int lines) : page_(page), wanted_(lines) {}
  bool line(const char* text, int length, const LineStart&) {
    const std::uint32_t size = static_cast<std::uint32_t>(line_header_size + length);
    if (lines_ >= wanted_ || used_ + size > static_cast<std::uint32_t>(PAGE_SIZE)) {
      overflow_ = true;
      return false;
    }
    write_line_record(page_ + used_, text, length);
    used_ += size;
    return ++lines_ < wanted_;
  }
  bool holds(const LineBlock& block) const {
    return !overflow_ && lines_ == block.line_count && used_ == block.used;
  }
  bool full() const { return lines_ >= wanted_; }

 private:
  unsigned char* page_;
  int wanted_;
  int lines_ = 0;
  std::uint32_t used_ = 0;
  bool overflow_ = false;
};

}  // namespace

// How much of a file without a size is read before it counts as endless.
constexpr std::int64_t UNSIZED_FILE_LIMIT = std::int64_t{64} << 20;

int load_document_file(Document& doc) {
  if (!doc.file) return -1;
  std::int64_t length = file_size_of_stream(doc.file);
  // A file the system gives no size for (those below /proc and /sys say 0)
  // holds what reading it gives: it is read to its end, within a bound, for
  // some of them never end.
  const bool unsized = length == 0;
  if (unsized) length = -1;
  const ReadRules rules{file_options.tab_expand, file_options.load_tab_width, file_options.wrap_width,
                        file_options.ignore_eof};
  // A file larger than a quarter of the pool is read through a private
  // copy, so that its pages need never be written to the swap file; it is
  // read in larger pieces than a page. Any other file is read through a
  // page of the pool.
  PrivateCopy* copy = nullptr;
  if (length > static_cast<std::int64_t>(page_pool.frame_count) * PAGE_SIZE / 4)
    copy = start_private_copy(::fileno(doc.file), length);
  // The pool reads the blocks made from the copy again through these.
  if (copy) page_source_hooks = PageSourceHooks{reread_block_page, forget_line_source};
  bool from_copy = copy != nullptr;
  std::vector<unsigned char> larger(copy ? PRIVATE_COPY_WINDOW : 0);
  const int buffer = copy ? -1 : get_page_frame();
  if (!copy && buffer < 0) return -1;
  if (copy) copy->rules = rules;
  unsigned char* chunk = copy ? larger.data() : frame_data(buffer);
  const std::size_t piece = copy ? larger.size() : PAGE_SIZE;

  LoadSink sink(doc, copy);
  LineReader<LoadSink> reader(sink, rules, LineStart{});
  std::int64_t consumed = 0;
  bool ok = true;
  while (ok && !reader.ended() && (length < 0 || consumed < length)) {
    std::size_t want = piece;
    if (length >= 0) want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(piece), length - consumed));
    std::size_t got = 0;
    if (from_copy) {
      const std::int64_t have = wait_for_private_copy(*copy, consumed + static_cast<std::int64_t>(want));
      if (have > consumed) got = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(want), have - consumed));
      if (got == 0 || !read_private_copy(*copy, chunk, got, consumed)) {
        from_copy = false;
        ok = sink.leave_copy() && ::fseeko(doc.file, consumed, SEEK_SET) == 0;
        continue;
      }
    } else {
      got = std::fread(chunk, 1, want, doc.file);
      if (got == 0) {
        ok = !std::ferror(doc.file);
        break;
      }
    }
    ok = reader.read(chunk, got, consumed) || reader.ended();
    consumed += static_cast<std::int64_t>(got);
    if (unsized && consumed > UNSIZED_FILE_LIMIT) {
      error_number = ERR_LOAD_FAILED;
      ok = false;
    }
    sink.release();
    show_file_progress(0, doc, consumed, length);
  }
  if (ok) ok = reader.finish();
  sink.close_block();
  free_page_frame(buffer);
  if (copy) {
    copy->end = reader.ended() ? reader.end_offset() : consumed;
    finish_private_copy(*copy);
    release_private_copy(copy);
  }
  if (!ok) return -1;
  // A line cut at the limit would be written back as two: the file is kept
  // from a save over it.
  if (reader.first_long_line() > 0) {
    doc.first_long_line = reader.first_long_line();
    doc.long_line_by_tab = reader.first_long_line_by_tab();
    doc.long_line_tab_dropped = reader.first_long_line_tab_dropped();
    doc.read_only = true;
  }
  // Bytes a save would drop (a NUL, a ^Z with more of the file after it)
  // that the text test's sample did not reach: the file is kept from a
  // save over it in the same way.
  std::int32_t dropped = reader.first_nul_line();
  if (reader.ended() && length >= 0 && reader.end_offset() + 1 < length && (dropped == 0 || reader.end_line() < dropped))
    dropped = reader.end_line();
  if (dropped > 0) {
    doc.first_dropped_line = dropped;
    doc.read_only = true;
  }
  // The last line is the current record; keep its number in step with it.
  doc.current_line = doc.line_count - 1;
  return 0;
}

int reread_block_page(const LineBlock& block, unsigned char* page) {
  const PrivateCopy& copy = *block.source;
  PageSink sink(page, block.line_count);
  LineReader<PageSink> reader(sink, copy.rules, block.source_start);
  const std::int64_t end = std::min(copy.end, copy.copied.load());
  std::int64_t at = block.source_start.offset;
  while (!sink.full()) {
    if (at >= end) {
      if (at == copy.end) reader.finish();
      break;
    }
    std::size_t n = 0;
    const unsigned char* bytes = peek_private_copy(copy, at, end, n);
    if (!bytes) return -1;
    if (!reader.read(bytes, n, at)) break;
    at += static_cast<std::int64_t>(n);
  }
  return sink.holds(block) ? 0 : -1;
}

namespace {
constexpr std::size_t SAVE_PIECE = 128 * 1024;
}  // namespace

int write_document_file(Document& doc, std::FILE* stream, SaveEncoder encode) {
  // The text goes out in pieces larger than a page, so that a large file
  // takes few writes; a frame of the pool serves when memory is short.
  std::unique_ptr<char[]> larger(new (std::nothrow) char[SAVE_PIECE]);
  const int buffer = larger ? -1 : get_page_frame();
  if (!larger && buffer < 0) return -1;
  char* out = larger ? larger.get() : reinterpret_cast<char*>(frame_data(buffer));
  const std::size_t piece = larger ? SAVE_PIECE : PAGE_SIZE;
  std::size_t used = 0;
  bool ok = true;
  bool encoded_ok = true;
  bool first = true;
  int write_error = 0;  // the system's reason for the first write that failed
  std::string encoded;
  auto write_failed = [&] {
    ok = false;
    write_error = errno;
  };
  // The buffer is flushed between lines (only the blanks of a fixed length
  // wider than a page are cut), so no block splits a Big5 character.
  auto flush = [&] {
    if (used > 0 && ok) {
      if (encode) {
        encoded.assign(out, used);
        if (!encode(doc, encoded, first)) ok = encoded_ok = false;
        else if (std::fwrite(encoded.data(), 1, encoded.size(), stream) != encoded.size()) write_failed();
      } else if (std::fwrite(out, 1, used, stream) != used) {
        write_failed();
      }
      first = false;
    }
    used = 0;
  };
  // Copies bytes into the transfer buffer, flushing it whenever it is full,
  // so even a fixed length wider than a page cannot overrun it.
  auto put = [&](const char* bytes, char fill, std::size_t n) {
    while (n > 0) {
      if (used == piece) flush();
      const std::size_t k = std::min(n, piece - used);
      if (bytes) {
        std::memcpy(out + used, bytes, k);
        bytes += k;
      } else {
        std::memset(out + used, fill, k);
      }
      used += k;
      n -= k;
    }
  };

  const int fix = std::max(file_options.fix_length, 0);
  // A file read with LF line ends keeps them, unless the save asks for CR.
  const bool with_cr = !file_options.save_without_cr && (file_options.force_cr || !doc.lf_line_ends);
  const bool with_lf = !(fix > 0 && file_options.save_without_cr);
  const bool compress = file_options.blank_compress == 1;
  // A document without text is an empty file, not one line end.
  const bool no_text = doc.line_count == 1 && (doc.flags & DOC_NO_TEXT) != 0;
  char copy[LINE_MAX_LENGTH];
  std::int64_t done = 0;
  int result = 0;
  // The pages are read where they are: those in the pool stay there, the
  // others are not brought in (which would write pages out to make room).
  PageWalkReader pages;
  for (LineBlock* block = doc.first_block; block && ok; block = block->next) {
    const unsigned char* page = pages.read(block);
    if (!page) {
      result = -1;
      break;
    }
    for (std::uint32_t at = 0; at < block->used;) {
      const LineRecord record = LineRecord::read(page + at);
      const char* text = reinterpret_cast<const char*>(LineRecord::text(page + at));
      int n = std::clamp<int>(record.length, 0, LINE_MAX_LENGTH);
      at += static_cast<std::uint32_t>(line_header_size + record.length);
      if (no_text && n == 0) continue;
      if (compress) {
        std::memcpy(copy, text, static_cast<std::size_t>(n));
        n = spaces_to_tabs(copy, n);
        text = copy;
      }
      const std::size_t width = fix > 0 ? static_cast<std::size_t>(fix) : static_cast<std::size_t>(n);
      if (used + width + 2 > piece) flush();
      if (fix > 0) {
        const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(n), width);
        put(text, 0, kept);
        put(nullptr, ' ', width - kept);
        if (with_cr) put("\r", 0, 1);
        if (with_lf) put("\n", 0, 1);
        continue;
      }
      // A line and its end always fit after the flush above.
      std::memcpy(out + used, text, width);
      used += width;
      if (with_cr) out[used++] = '\r';
      if (with_lf) out[used++] = '\n';
    }
    pages.release();
    done += block->used;
    show_file_progress(1, doc, done, doc.total_bytes);
  }
  flush();
  if (buffer >= 0) free_page_frame(buffer);
  if (result != 0 || !encoded_ok) return -1;
  if (ok && std::fflush(stream) != 0) write_failed();
  if (!ok || std::ferror(stream)) {
    error_number = save_error_of(write_error);
    return -1;
  }
  return 0;
}

int save_failure_errno = 0;

int save_error_of(int err) {
  save_failure_errno = err;
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return ERR_DISK_FULL;
    case EPERM:
      return ERR_SAVE_NOT_PERMITTED;
    case EROFS:
      return ERR_READ_ONLY_FILE_SYSTEM;
    case EFBIG:
      return ERR_FILE_SIZE_LIMIT;
    default:
      return ERR_CANNOT_WRITE_FILE;
  }
}

int read_document_file(Document& doc, const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      error_number = ERR_BAD_FILE_NAME;
      return -1;
    }
    // A missing file opens as one empty line.
  } else {
    // Only a plain file is read: a FIFO would block the open for ever and
    // a device such as /dev/zero never ends; a folder is no document.
    std::string why;
    const int fd = platform::open_regular_file(path, why);
    if (fd >= 0) doc.file = ::fdopen(fd, "rb");
    if (!doc.file) {
      if (fd >= 0) ::close(fd);
      error_number = ERR_BAD_FILE_NAME;
      return -1;
    }
  }
  int result = 0;
  bool has_bytes = doc.file && file_size_of_stream(doc.file) > 0;
  if (doc.file && !has_bytes) {
    // Empty, or one of the files whose size the system does not know.
    const int first = std::fgetc(doc.file);
    has_bytes = first != EOF && std::ungetc(first, doc.file) != EOF;
  }
  if (has_bytes) {
    result = load_document_file(doc);
    if (result != 0) error_number = ERR_LOAD_FAILED;
  } else if (append_line(doc, "", 0) != 0) {
    result = -1;
  } else {
    doc.flags |= DOC_NO_TEXT;
  }
  if (doc.file) std::fclose(doc.file);
  doc.file = nullptr;
  if (result == 0) seek_line(doc, 0);
  return result == 0 ? 0 : -1;
}

int read_document_text(Document& doc, const std::string& bytes) {
  int result = 0;
  if (bytes.empty()) {
    result = append_line(doc, "", 0);
    doc.flags |= DOC_NO_TEXT;
  } else {
    doc.file = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (!doc.file) {
      error_number = ERR_LOAD_FAILED;
      return -1;
    }
    result = load_document_file(doc);
    if (result != 0 && error_number == 0) error_number = ERR_LOAD_FAILED;
    std::fclose(doc.file);
    doc.file = nullptr;
  }
  if (result == 0) seek_line(doc, 0);
  return result == 0 ? 0 : -1;
}

namespace {

// The size and digest of what a save would write, found by a save into
// nothing. It also finds text the file's encoding cannot hold before any
// byte of the file is touched.
int size_of_save(Document& doc, SaveEncoder encode, NewText& text) {
  struct Counted {
    std::int64_t size = 0;
    TextDigest digest;
  } counted;
  cookie_io_functions_t counter {};
  counter.write = [](void* cookie, const char* data, std::size_t n) -> ssize_t {
    auto& c = *static_cast<Counted*>(cookie);
    c.size += static_cast<std::int64_t>(n);
    c.digest.add(data, n);
    return static_cast<ssize_t>(n);
  };
  std::FILE* sink = ::fopencookie(&counted, "w", counter);
  if (!sink) {
    error_number = ERR_CANNOT_WRITE_FILE;
    return -1;
  }
  const FileProgressHook progress = file_progress_hook;  // one save, one progress
  file_progress_hook = nullptr;
  const int result = write_document_file(doc, sink, encode);
  file_progress_hook = progress;
  std::fclose(sink);
  text = NewText{counted.size, counted.digest.value()};
  return result;
}

// Whether the file at the name the save writes is still the one it was
// checked against, to its size and times: another program that wrote it
// meanwhile (an append keeps the inode) must not have its change written
// over.
bool still_as_checked(const platform::ReachedName& reached, const SaveGuard* guard) {
  if (!guard || !guard->checked.exists) return true;
  struct stat now {};
  return ::fstatat(reached.folder.fd(), reached.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         platform::file_stamp(now) == guard->checked;
}

// Writes the document into the file itself, which keeps its inode, its
// other names, its owner, its permissions and its attributes. Everything
// that can fail before the first byte is written is done first (the
// backup, the text's encoding, the disk space); a failure after it is
// reported as a file that may be cut.
int save_in_place(Document& doc, const platform::ReachedName& reached, const struct stat& old, SaveEncoder encode,
                  SaveGuard* guard) {
  const std::filesystem::path& target = reached.path;
  NewText coming;
  if (size_of_save(doc, encode, coming) != 0) return -1;
  const std::int64_t size = coming.size;
  // A file-size limit (ulimit -f) the new text would pass refuses the save
  // before the file is touched.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(size) > limit.rlim_cur) {
    error_number = ERR_FILE_SIZE_LIMIT;
    return -1;
  }
  const int fd = ::openat(reached.folder.fd(), reached.name.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    error_number = save_error_of(errno);  // an immutable or append-only file says so here
    return -1;
  }
  struct stat st {};
  // The file opened must be the one looked at: nothing swapped in between.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != old.st_dev || st.st_ino != old.st_ino ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    error_number = ERR_CANNOT_WRITE_FILE;
    return -1;
  }
  // Another program that wrote the file since it was checked (the file as
  // opened, and again once its backup is made): its change is not written
  // over. The blocks taken below change the file's times: what is compared
  // after them is the file as they left it.
  const auto changed_since = [&](const platform::FileStamp& stamp) {
    struct stat now {};
    return guard && guard->checked.exists && (::fstat(fd, &now) != 0 || !(platform::file_stamp(now) == stamp));
  };
  if (guard && changed_since(guard->checked)) {
    ::close(fd);
    error_number = ERR_CHANGED_ON_DISK;
    return -1;
  }
  // The blocks the new text needs, taken before it is written: a full disk,
  // a quota or a file size limit fails here with the file as it was.
  if (size > st.st_size && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
    error_number = save_error_of(errno);
    ::close(fd);
    return -1;
  }
  struct stat allocated {};
  ::fstat(fd, &allocated);
  const platform::FileStamp as_allocated = platform::file_stamp(allocated);
  // Nothing to fall back on but a copy of the old text: our own copy in
  // "saving", which a failure partway writes back, and the backup. Without
  // either the file stays as it was; with the backup alone the save goes on.
  errno = 0;
  const int backup = guard && guard->backup ? guard->backup() : 0;
  int copy_error = errno;
  // From the copy of the old text on until the file holds one whole text
  // again (the new, or the old put back) and the copy's record is gone or
  // says where it is, a signal that would end the editor waits: a save
  // stopped before it touched the file leaves no copy to offer back, and
  // one stopped after is finished first.
  std::optional<platform::StoppingSignalsHeld> held;
  held.emplace();
  KeptOldText kept;
  if (backup >= 0) {
    errno = 0;
    kept = keep_old_text(reached, st, coming);
    if (backup == 0) copy_error = errno;
  }
  if (backup < 0 || (backup == 0 && kept.copy.empty())) {
    ::close(fd);
    release_old_text(kept, true);
    // A copy the file-size limit stopped says so: the limit is the cause.
    error_number = copy_error == EFBIG ? static_cast<int>(ERR_BACKUP_PAST_SIZE_LIMIT)
                                       : static_cast<int>(ERR_NO_BACKUP_FOR_IN_PLACE);
    return -1;
  }
  if (changed_since(as_allocated)) {
    ::close(fd);
    release_old_text(kept, true);
    error_number = ERR_CHANGED_ON_DISK;
    return -1;
  }
  std::FILE* stream = ::fdopen(fd, "wb");  // fdopen never truncates
  if (!stream) {
    ::close(fd);
    release_old_text(kept, true);
    error_number = ERR_CANNOT_WRITE_FILE;
    return -1;
  }
  error_number = 0;
  bool ok = write_document_file(doc, stream, encode) == 0;
  const off_t written = ok ? ::ftello(stream) : -1;
  ok = ok && written >= 0 && ::ftruncate(fd, written) == 0 && ::fsync(fd) == 0;
  const int reason = ok ? 0 : error_number != 0 ? error_number : save_error_of(errno);
  struct stat after {};
  if (ok && guard && ::fstat(fd, &after) == 0) guard->written = platform::file_stamp(after);
  if (std::fclose(stream) != 0) ok = false;
  if (ok) {
    release_old_text(kept, true);
    return 0;
  }
  // The old text goes back into the file: the save is refused, for its
  // reason, with the file as it was.
  std::string why;
  if (kept.lock >= 0 && put_back_old_text(kept.lock, reached.folder.at(reached.name), st.st_dev, st.st_ino, why)) {
    release_old_text(kept, true);
    error_number = reason != 0 ? reason : ERR_CANNOT_WRITE_FILE;
    return -1;
  }
  // It could not: the old text stays in its copy (or the backup), and the
  // user is told where, with the signals let go.
  held.reset();
  if (!kept.copy.empty())
    editor_host().message_box_ok(platform::name_from_system(target.string()) + ": " +
                                     message_file_text(ERR_SAVE_INCOMPLETE) + "\n" + message_file_text(MSG_OLD_TEXT_KEPT_IN) +
                                     " " + platform::name_from_system(kept.copy.string()),
                                 "");
  release_old_text(kept, false);
  error_number = ERR_SAVE_INCOMPLETE;
  return -1;
}

// Gives the new file at fd what the old one (st) has beyond its bytes:
// its group, mode, access list and extended attributes. False when one of
// them cannot be given, so that the file must be written in place.
bool give_old_file_attributes(int fd, const std::filesystem::path& target, const struct stat& old) {
  // The new file's group is ours or, in a set-group-ID folder, the
  // folder's: either way it must become the old file's.
  struct stat made {};
  if (::fstat(fd, &made) != 0) return false;
  if (made.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) return false;
  // The mode first: the access list set after it carries its own mask,
  // where the mode's group bits alone would give the group what the mask
  // allows.
  if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
  return platform::copy_extended_attributes(target, fd);
}

// Writes the document to a temporary file beside target and renames it
// over target, so that a failed save leaves the old file as it was. old is
// the stat of the file there now, null when there is none: then a file
// made there meanwhile is never replaced.
int save_by_rename(Document& doc, const platform::ReachedName& reached, const struct stat* old, SaveEncoder encode,
                   SaveGuard* guard) {
  // Every name below is taken through the folder's descriptor.
  const std::filesystem::path target = reached.folder.at(reached.name);
  // The temporary name carries our mark and pid, so that a later save can
  // tell the leftovers of a killed run from a save in flight and from
  // anything of the user's.
  // A signal that ends the editor meanwhile takes it away.
  std::string temp = platform::temp_file_pattern(target);
  int fd = -1;
  const platform::RemovedOnSignal temporary(AT_FDCWD, temp, [&] { return ::mkostemp(temp.data(), O_CLOEXEC); }, fd);
  if (fd < 0) {
    error_number = errno == ENOENT || errno == ENOTDIR ? static_cast<int>(ERR_SAVE_FOLDER_MISSING) : save_error_of(errno);
    return -1;
  }
  if (old ? !give_old_file_attributes(fd, target, *old) : ::fchmod(fd, platform::user_file_mode(target)) != 0) {
    // What a new file cannot be given, the file itself keeps.
    ::close(fd);
    ::unlink(temp.c_str());
    if (!old) {
      error_number = ERR_CANNOT_WRITE_FILE;
      return -1;
    }
    return save_in_place(doc, reached, *old, encode, guard);
  }

  // The descriptor stays open past the rename, for the stamp of the file
  // as it is in its place.
  const int keep = ::dup(fd);
  std::FILE* stream = keep >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!stream) ::close(fd);
  // write_document_file sets its own error (text the encoding cannot hold
  // among them: the old file then stays as it was); the steps after it
  // name the system's reason.
  const bool written = stream && write_document_file(doc, stream, encode) == 0;
  int err = 0;
  bool ok = written;
  const auto step = [&](bool done) {
    if (ok && !done) {
      ok = false;
      err = errno;
    }
  };
  step(!ok || ::fsync(keep) == 0);
  if (stream) step(std::fclose(stream) == 0);
  // The new text is whole: only now is the old one backed up. A save by
  // rename goes on without a backup that cannot be made. The backup may
  // put the new text in place itself, keeping the old file as the backup.
  int replaced = 0;
  // Another program that wrote the file meanwhile: its change stays, the
  // save is refused (260). Looked at again just before the new text goes
  // in, after a backup that may have taken a while.
  bool changed = false;
  const auto unchanged = [&] {
    if (ok && old && !still_as_checked(reached, guard)) {
      ok = false;
      changed = true;
    }
    return ok;
  };
  if (unchanged() && old && guard && guard->replace_keeping_old) {
    struct stat fresh {};
    step(::fstat(keep, &fresh) == 0);
    const std::string temp_name = std::filesystem::path(temp).filename().string();
    if (ok) replaced = guard->replace_keeping_old(ReplacedFile{reached.folder, reached.name, temp_name, *old, fresh});
    step(replaced >= 0);
  } else if (ok && old && guard && guard->backup) {
    guard->backup();
  }
  if (ok && replaced == 0 && unchanged())
    step(old ? ::rename(temp.c_str(), target.c_str()) == 0 : platform::rename_without_replacing(temp, target));
  if (!ok) {
    ::unlink(temp.c_str());
    if (keep >= 0) ::close(keep);
    if (!stream || written)
      error_number = changed || err == EEXIST ? static_cast<int>(ERR_CHANGED_ON_DISK) : save_error_of(err);
    return -1;
  }
  struct stat after {};
  if (guard && ::fstat(keep, &after) == 0) guard->written = platform::file_stamp(after);
  ::close(keep);
  platform::flush_folder(reached.folder);
  return 0;
}

}  // namespace

int save_document_file(Document& doc, const std::filesystem::path& path, SaveEncoder encode, SaveGuard* guard) {
  save_failure_errno = 0;
  if (check_page_frames() != 0) return -1;
  // Saving through a link writes the file it points to, and makes it when
  // it is not there yet: the link stays a link. The folder the file is in
  // is held from here on and every step works through its descriptor, so
  // that a folder or link swapped in on the way meanwhile redirects nothing.
  platform::ReachedName reached;
  if (!platform::reach_name(path, platform::LinkTrust::Kernel, reached)) {
    const int err = errno;
    save_failure_errno = err;
    error_number = err == ELOOP || !reached.refused_link.empty() ? static_cast<int>(ERR_CANNOT_WRITE_FILE)
                   : err == ENOENT || err == ENOTDIR              ? static_cast<int>(ERR_SAVE_FOLDER_MISSING)
                                                                  : save_error_of(err);
    return -1;
  }
  const int dir = reached.folder.fd();
  const char* name = reached.name.c_str();
  struct stat old {};
  const bool exists = ::fstatat(dir, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) {
    error_number = save_error_of(errno);
    return -1;
  }
  // A folder is no file to save into.
  if (exists && S_ISDIR(old.st_mode)) {
    error_number = save_error_of(EISDIR);
    return -1;
  }
  // A device, FIFO or socket would be replaced by a plain file (as root
  // even /dev/null): such a target is refused and stays. So is a link put
  // there after the walk found none.
  if (exists && !S_ISREG(old.st_mode)) {
    error_number = S_ISLNK(old.st_mode) ? static_cast<int>(ERR_CHANGED_ON_DISK) : static_cast<int>(ERR_NOT_A_PLAIN_FILE);
    return -1;
  }
  // The file must be the one the save was checked against: another there
  // now (or one where there was none) came after the check.
  if (guard && (exists != guard->checked.exists || (exists && !guard->checked.same_file(platform::file_stamp(old))))) {
    error_number = ERR_CHANGED_ON_DISK;
    return -1;
  }
  // The new file is renamed over the old one, which would replace even a
  // file the user may not write: such a file is refused as a plain open
  // for writing would refuse it, naming the reason (an immutable file, a
  // read-only file system).
  if (exists && ::faccessat(dir, name, W_OK, 0) != 0) {
    error_number = save_error_of(errno);
    return -1;
  }
  // A file with other names, another owner or in a folder closed to us
  // would not be the same file after a rename: it is written in place.
  const std::filesystem::path held = reached.folder.at(reached.name);
  // What earlier saves killed midway left beside it goes first: on a full
  // disk its room is what this save needs.
  platform::remove_stale_temp_files(held);
  if (exists && platform::must_write_in_place(held, old)) return save_in_place(doc, reached, old, encode, guard);
  return save_by_rename(doc, reached, exists ? &old : nullptr, encode, guard);
}
