#pragma once
// The page pool and its swap file. Every line of every document lives in a
// 16 KB page; a fixed pool of frames keeps the pages in memory and moves the
// ones unused longest to slots of a swap file, so documents much larger than
// the pool can be edited. A page read from a large file and not changed
// since is not written out: it is read again from the file's private copy
// (private_copy.h).
//
// Lock discipline: lock_block_page(block), frame_data(block->frame), read or
// change the bytes, mark_frame_dirty when they changed, unlock_page_frame.
// Locks are not counted; a locked frame is never evicted.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct LineBlock;

constexpr int PAGE_SIZE = 0x4000;
constexpr int POOL_FRAME_COUNT = 512;

// PageFrame::state bits.
enum : std::uint8_t { FRAME_IN_USE = 1, FRAME_DIRTY = 2, FRAME_LOCKED = 4 };

struct PageFrame {
  std::int32_t next;   // more recently used frame on the LRU list, -1 for none
  std::int32_t prev;   // less recently used frame; on the free list: next free frame
  std::uint8_t state;
  LineBlock* owner;    // none for a transfer buffer
  unsigned char* data; // this frame's PAGE_SIZE bytes, fixed for the whole run
};

struct PagePool {
  unsigned char* memory = nullptr;  // frame_count x PAGE_SIZE, one allocation
  PageFrame* frames = nullptr;
  int frame_count = 0;
  int high_water = 0;  // frames 0 .. high_water-1 have been handed out
  int free_head = -1;
  int lru_head = -1;   // least recently unlocked: the next victim
  int lru_tail = -1;   // most recently unlocked
};

enum class SwapState { NotCreated, Open, Failed };

struct SwapFile {
  SwapState state = SwapState::NotCreated;
  int fd = -1;
  std::string path;
  int signal_slot = -1;  // SIGTERM, SIGINT and SIGHUP remove the file (platform/abandoned_files.h)
  std::int32_t next_slot_number = 0;
  // Slots given back, taken again before the file grows. A slot is only its
  // number (its block holds it), so a large document's slots cost no memory.
  std::vector<std::int32_t> free_slots;
  std::uint64_t pages_written = 0;  // counts every page written, so that a copy read can tell it is still current
};

extern PagePool page_pool;
extern SwapFile swap_file;
constexpr std::int32_t slot_base = 0;

// Start-up and teardown. The frame count defaults to the pool's 512 frames;
// tests pass a small count to exercise eviction.
// init_text_store (line_store.h) starts the pool with the rest of the store.
int init_page_pool(int frame_count = POOL_FRAME_COUNT);
// keep_memory: the pool's memory block stays for the next init_text_store
// in this process (a restarted engine), and free_frame_table then keeps
// the frame table with it, every frame new; the pages are not kept.
void shutdown_text_store(bool keep_memory = false);
void free_frame_table();

// Where the swap file is created; empty (the default) means the private
// temp folder.
void set_swap_folder(const std::filesystem::path& folder);
// The folder swap files and private copies go to; empty when there is none.
std::filesystem::path swap_folder_in_use();
// Start-up: removes the swap files ("qx<pid>_XXXXXX.QX_") that editors
// which were killed left in the swap folder; a swap file of a running
// editor stays. The number removed.
int remove_stale_swap_files();

// A block read from a file and not changed since has no slot: its page is
// read again from the file's private copy. The reading and the copy sit
// above the pool, which reaches them through these; the file reader sets
// them before it makes the first such block.
struct PageSourceHooks {
  // Fills page with the block's lines again; -1 when they cannot be read.
  int (*reread)(const LineBlock& block, unsigned char* page) = nullptr;
  // The block's page no longer matches its file: lets go of the copy.
  void (*forget)(LineBlock* block) = nullptr;
};
extern PageSourceHooks page_source_hooks;

int get_page_frame();
int lock_block_page(LineBlock* block);

// Reads the pages of a walk through blocks for reading alone (a save, a
// look through the text), without taking a frame of the pool for them: a
// page in memory is read in its frame, one in the swap file together with
// the pages of the blocks after it whose slots follow its own (one read for
// several), one read from a file again from its private copy. The pool
// keeps the pages it holds, so a walk through a document larger than the
// pool writes none of them out and reads none of them back.
class PageWalkReader {
 public:
  PageWalkReader() = default;
  ~PageWalkReader() { release(); }
  PageWalkReader(const PageWalkReader&) = delete;
  PageWalkReader& operator=(const PageWalkReader&) = delete;
  // The block's page (block->used bytes of records), valid until the next
  // call or release(); null, with the pool's error, when it cannot be read.
  // A page in memory stays locked in its frame until then.
  const unsigned char* read(LineBlock* block);
  // Lets go of the page read last, before other work on the pool.
  void release();

 private:
  static constexpr int READ_AHEAD = 8;
  std::vector<unsigned char> buffer_;  // READ_AHEAD pages
  // The blocks whose pages buffer_ holds: from first_ on, count_ of them,
  // their slots from first_slot_ on, read when the swap file's count of
  // pages written stood at read_at_.
  const LineBlock* first_ = nullptr;
  int count_ = 0;
  std::int32_t first_slot_ = -1;
  std::uint64_t read_at_ = 0;
  int locked_ = -1;  // the frame read last, locked
};
void unlock_page_frame(int index);
// A page changed: it must be written out before its frame is reused, and
// its block no longer matches the file it was read from.
void mark_frame_dirty(int index);
unsigned char* frame_data(int index);
int write_block_page(LineBlock* block);
void free_page_frame(int index);
// Gives a block's slot back (none: -1).
void release_swap_slot(std::int32_t slot);
int check_page_frames();

void update_pool_usage();
// MAXXMS: an upper bound of extended memory; kept, but changes nothing here.
extern int max_xms;
void setopt_MAXXMS(std::string_view value);
