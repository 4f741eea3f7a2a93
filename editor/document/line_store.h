#pragma once
// The lines of a document: a doubly linked list of LineBlocks, each backed
// by one page of the pool, holding LineRecords back to back. Every operation
// works at the document's current position (block, offset, line number).
#include <cstdint>

#include "editor/document/document.h"
#include "editor/document/line_block.h"
#include "editor/document/page_pool.h"

// A record in a page: flags (16-bit), length (signed 16-bit), then the text
// without terminator; little-endian, no alignment.
struct LineRecord {
  std::uint16_t flags;
  std::int16_t length;

  static LineRecord read(const unsigned char* at);
  static void write_header(unsigned char* at, std::uint16_t flags, int length);
  static const unsigned char* text(const unsigned char* at) { return at + 4; }
};

// LineRecord::flags bit: a paragraph header that reflow leaves alone.
constexpr std::uint16_t LINE_NON_REFLOW = 1;
// The longest record text; a line read from a file holds at most 4095 bytes.
constexpr int LINE_MAX_LENGTH = 4096;
constexpr int LOAD_LINE_MAX_LENGTH = 4095;

extern int line_header_size;

// Start-up of the text store: the page pool of frame_count frames, an
// unopened swap file and the line records' header size.
int init_text_store(int frame_count = POOL_FRAME_COUNT);

// Block primitives.
LineBlock* new_line_block(Document& doc);
// A block without a frame whose page is read from `copy` when first locked
// (it then holds line_count lines, used bytes, from `start` on). Null with
// error 47 when memory is short.
LineBlock* new_unread_block(Document& doc, PrivateCopy* copy, const LineStart& start);
// The block's page no longer matches its file: lets go of the copy.
void forget_line_source(LineBlock* block);
void free_line_block(LineBlock* block);
void link_block_last(LineBlock* block, Document& doc);
void link_block_before(LineBlock* block, LineBlock* at, Document& doc);
void link_block_after(LineBlock* block, LineBlock* at, Document& doc);
int unlink_block(LineBlock* block);
LineBlock* split_block(LineBlock* block, int offset);
int merge_blocks(Document& doc);
// The same for the blocks up to two either side of block only: what one
// line's change can make mergeable, without walking a long document's
// every block.
int merge_around(Document& doc, LineBlock* block);
int count_block_lines(LineBlock* block);
int last_record_offset(LineBlock* block);
int record_offset_of(const unsigned char* page, int k);
void write_line_record(unsigned char* at, const char* text, int length);

// Line operations at the current position.
int append_line(Document& doc, const char* text, int length);

// Appends lines one after another as append_line does, keeping the last
// page locked between them instead of locking it for each line (a load
// appends hundreds of thousands). release() unlocks it before other pool
// work; the destructor does too.
class LineAppender {
 public:
  explicit LineAppender(Document& doc) : doc_(doc) {}
  ~LineAppender() { release(); }
  LineAppender(const LineAppender&) = delete;
  LineAppender& operator=(const LineAppender&) = delete;
  int append(const char* text, int length);
  void release();

 private:
  Document& doc_;
  LineBlock* locked_ = nullptr;
  unsigned char* page_ = nullptr;  // locked_'s page
};
int insert_line(Document& doc, const char* text, int length, bool no_merge = false);
int delete_line(Document& doc, bool no_merge = false);
int replace_line(Document& doc, const char* text, int length);
int next_line(Document& doc);
int previous_line(Document& doc);
int step_line(Document& doc, int n);
int seek_line(Document& doc, int n);
// The current record in its page, made resident first; valid until the next
// pool operation. Null when the page cannot be read.
unsigned char* current_record(Document& doc);

// Finds where a text may begin in a run of bytes; used to pass over lines
// that cannot hold it a page at a time instead of a line at a time.
class CandidateFinder {
 public:
  virtual ~CandidateFinder() = default;
  // Bytes a candidate covers.
  virtual int length() const = 0;
  // The first place in [from, to) where all length() bytes may lie, or to.
  virtual const unsigned char* find(const unsigned char* from, const unsigned char* to) const = 0;
};

// Moves to the first line after the current one, up to line last, whose
// text holds a candidate. 0: moved there; 1: max_pages pages were looked
// through without one, and the current line is the last line looked at
// (call again to go on); -1: none up to last, nothing moved; -2: a page
// could not be read, nothing moved. On 0, *column (when given) is where
// the first candidate of the line's text begins.
int seek_candidate_line(Document& doc, int last, const CandidateFinder& finder, int max_pages, int* column = nullptr);

// Frees every block of the document (frames and slots go back to the pool)
// and leaves it with no lines.
void free_document_lines(Document& doc);
