#include "editor/document/page_pool.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/core/errors.h"
#include "editor/document/large_pages.h"
#include "editor/document/line_block.h"
#include "platform/abandoned_files.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"

PagePool page_pool;
SwapFile swap_file;
PageSourceHooks page_source_hooks;
int max_xms = -1;

namespace {

std::filesystem::path swap_folder_override;
// Frames the pool's memory block holds; it outlives the frame table when an
// engine is started again in the same process.
int memory_frame_count = 0;
// The frame table kept with that block between two sessions, every frame
// as new; null when none is kept.
PageFrame* kept_frames = nullptr;

PageFrame new_frame(unsigned char* memory, int index) {
  return PageFrame{-1, -1, 0, nullptr, memory + static_cast<std::size_t>(index) * PAGE_SIZE};
}

bool on_lru_list(int index) {
  const PageFrame& f = page_pool.frames[index];
  return (f.state & FRAME_IN_USE) && !(f.state & FRAME_LOCKED) &&
         (page_pool.lru_head == index || f.prev != -1);
}

void unlink_lru(int index) {
  PageFrame* frames = page_pool.frames;
  PageFrame& f = frames[index];
  if (f.prev != -1)
    frames[f.prev].next = f.next;
  else
    page_pool.lru_head = f.next;
  if (f.next != -1)
    frames[f.next].prev = f.prev;
  else
    page_pool.lru_tail = f.prev;
  f.next = f.prev = -1;
}

void forget_page_source(LineBlock* block) {
  if (block->source && page_source_hooks.forget) page_source_hooks.forget(block);
}

off_t slot_offset(std::int32_t slot) { return static_cast<off_t>(slot - slot_base) * PAGE_SIZE; }

// The swap file gets a unique name in the private temp folder, so two
// editors never share one; the name carries the pid, so that a later start
// can tell a killed editor's file from a running one's. An editor ended by
// SIGTERM, SIGINT or SIGHUP removes it on its way out.
bool create_swap_file() {
  const std::filesystem::path folder = swap_folder_in_use();
  if (folder.empty()) return false;
  std::string name = (folder / ("qx" + std::to_string(::getpid()) + "_XXXXXX.QX_")).string();
  int slot = -1;
  const int fd = platform::make_removed_on_signal(AT_FDCWD, name, [&] { return ::mkostemps(name.data(), 4, O_CLOEXEC); }, slot);
  if (fd < 0) return false;
  swap_file.fd = fd;
  swap_file.path = name;
  swap_file.signal_slot = slot;
  swap_file.state = SwapState::Open;
  swap_file.next_slot_number = slot_base;
  swap_file.free_slots.clear();
  return true;
}

}  // namespace

void set_swap_folder(const std::filesystem::path& folder) { swap_folder_override = folder; }

std::filesystem::path swap_folder_in_use() {
  if (!swap_folder_override.empty()) return swap_folder_override;
  try {
    return platform::temp_folder();
  } catch (...) {
    return {};
  }
}

int remove_stale_swap_files() {
  const std::filesystem::path folder = swap_folder_in_use();
  if (folder.empty()) return 0;
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // "qx" <pid> "_" six letters or digits ".QX_", nothing else.
    const std::string name = it->path().filename().string();
    const std::size_t bar = name.find('_');
    if (name.size() < 14 || name.compare(0, 2, "qx") != 0 || bar == std::string::npos || bar < 3 || bar > 11 ||
        name.size() != bar + 11 || name.compare(name.size() - 4, 4, ".QX_") != 0)
      continue;
    const std::string pid = name.substr(2, bar - 2);
    if (!std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    if (!std::all_of(name.begin() + static_cast<long>(bar) + 1, name.end() - 4,
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
      continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // Even a running editor's file would only lose its name (the editor
    // keeps it open), but only a gone editor's file is removed.
    if (!platform::process_gone(std::stol(pid))) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

int init_page_pool(int frame_count) {
  free_frame_table();
  if (frame_count <= 0) frame_count = POOL_FRAME_COUNT;
  // A block of the right size left by the last session is used again:
  // mapping and unmapping 8 MB is most of what starting a session costs,
  // which counts where one process runs session after session.
  unsigned char* memory = page_pool.memory;
  PageFrame* frames = kept_frames;
  kept_frames = nullptr;
  if (memory && memory_frame_count != frame_count) {
    std::free(memory);
    memory = nullptr;
  }
  if (!memory) {
    delete[] frames;
    frames = nullptr;
  }
  page_pool = PagePool{};
  page_pool.memory = memory ? memory : static_cast<unsigned char*>(allocate_large_pages(static_cast<std::size_t>(frame_count) * PAGE_SIZE));
  memory_frame_count = page_pool.memory ? frame_count : 0;
  if (!frames && page_pool.memory) {
    frames = new (std::nothrow) PageFrame[static_cast<std::size_t>(frame_count)];
    if (frames)
      for (int i = 0; i < frame_count; ++i) frames[i] = new_frame(page_pool.memory, i);
  }
  page_pool.frames = frames;
  if (!page_pool.memory || !page_pool.frames) {
    std::free(page_pool.memory);
    delete[] page_pool.frames;
    page_pool = PagePool{};
    memory_frame_count = 0;
    error_number = ERR_LOAD_FAILED;
    return -1;
  }
  page_pool.frame_count = frame_count;
  return 0;
}

void shutdown_text_store(bool keep_memory) {
  if (!keep_memory) {
    std::free(page_pool.memory);
    page_pool.memory = nullptr;
    memory_frame_count = 0;
    delete[] kept_frames;
    kept_frames = nullptr;
  }
  if (swap_file.state == SwapState::Open) {
    ::close(swap_file.fd);
    ::unlink(swap_file.path.c_str());
    platform::forget_on_signal(swap_file.signal_slot);
  }
  swap_file = SwapFile{};
}

void free_frame_table() {
  // While the memory block is kept for the next session, so is the table,
  // its frames made new: only those below the high water were ever handed
  // out, as a frame given back at the top is made new then.
  if (page_pool.frames && page_pool.memory && page_pool.frame_count == memory_frame_count && !kept_frames) {
    for (int i = 0; i < page_pool.high_water; ++i) page_pool.frames[i] = new_frame(page_pool.memory, i);
    kept_frames = page_pool.frames;
  } else {
    delete[] page_pool.frames;
  }
  page_pool.frames = nullptr;
  page_pool.frame_count = 0;
  page_pool.high_water = 0;
  page_pool.free_head = page_pool.lru_head = page_pool.lru_tail = -1;
}

int get_page_frame() {
  PagePool& p = page_pool;
  int index;
  if (p.free_head != -1) {
    index = p.free_head;
    p.free_head = p.frames[index].prev;
  } else if (p.high_water < p.frame_count) {
    index = p.high_water++;
  } else {
    index = p.lru_head;
    if (index == -1) {
      error_number = ERR_ALL_FRAMES_LOCKED;
      return -1;
    }
    unlink_lru(index);
    PageFrame& victim = p.frames[index];
    LineBlock* owner = victim.owner;
    // A clean page whose block already has a slot is there on disk as it
    // is, and one read from a file and not changed since is in the file's
    // private copy.
    if (owner && ((victim.state & FRAME_DIRTY) || (owner->slot < 0 && !owner->source))) {
      // On failure the frame stays with its block, resident but off the list.
      if (write_block_page(owner) != 0) return -1;
    }
    if (owner) owner->frame = -1;
  }
  PageFrame& f = p.frames[index];
  f.state = FRAME_IN_USE | FRAME_LOCKED;
  f.owner = nullptr;
  f.next = f.prev = -1;
  return index;
}

int lock_block_page(LineBlock* block) {
  if (!block) {
    error_number = ERR_SWAP_READ;
    return -1;
  }
  if (block->frame >= 0) {
    if (on_lru_list(block->frame)) unlink_lru(block->frame);
    page_pool.frames[block->frame].state |= FRAME_IN_USE | FRAME_LOCKED;
    return 0;
  }
  if (block->slot < 0 && !block->source) {
    error_number = ERR_SWAP_READ;
    return -1;
  }
  int index = get_page_frame();
  if (index < 0) return -1;
  unsigned char* data = page_pool.frames[index].data;
  const bool read = block->slot >= 0 ? swap_file.state == SwapState::Open &&
                                           platform::read_all_at(swap_file.fd, data, PAGE_SIZE, slot_offset(block->slot))
                                     : page_source_hooks.reread && page_source_hooks.reread(*block, data) == 0;
  if (!read) {
    free_page_frame(index);
    error_number = ERR_SWAP_READ;
    return -1;
  }
  block->frame = index;
  page_pool.frames[index].owner = block;
  return 0;
}

const unsigned char* PageWalkReader::read(LineBlock* block) {
  release();
  if (!block) {
    error_number = ERR_SWAP_READ;
    return nullptr;
  }
  if (block->frame >= 0) {
    if (lock_block_page(block) != 0) return nullptr;
    locked_ = block->frame;
    return frame_data(locked_);
  }
  if (buffer_.empty()) {
    try {
      buffer_.resize(static_cast<std::size_t>(READ_AHEAD) * PAGE_SIZE);
    } catch (const std::bad_alloc&) {
      error_number = ERR_OUT_OF_MEMORY;
      return nullptr;
    }
  }
  if (block->slot < 0) {
    // Read from the file's private copy again, into the buffer's last page.
    unsigned char* page = buffer_.data() + static_cast<std::size_t>(READ_AHEAD - 1) * PAGE_SIZE;
    if (!block->source || !page_source_hooks.reread || page_source_hooks.reread(*block, page) != 0) {
      error_number = ERR_SWAP_READ;
      return nullptr;
    }
    return page;
  }
  // A page read ahead: no page was written to the swap file since, and the
  // block still has its slot and no frame, so the slot holds its page as it
  // was read.
  const LineBlock* at = swap_file.pages_written == read_at_ ? first_ : nullptr;
  for (int i = 0; i < count_ && at; ++i, at = at->next)
    if (at == block && block->slot == first_slot_ + i)
      return buffer_.data() + static_cast<std::size_t>(i) * PAGE_SIZE;
  // Its page and those of the blocks after it whose slots follow on.
  int n = 1;
  for (const LineBlock* next = block->next; n < READ_AHEAD - 1 && next && next->frame < 0 && next->slot == block->slot + n;
       next = next->next)
    ++n;
  if (swap_file.state != SwapState::Open ||
      !platform::read_all_at(swap_file.fd, buffer_.data(), static_cast<std::size_t>(n) * PAGE_SIZE, slot_offset(block->slot))) {
    count_ = 0;
    error_number = ERR_SWAP_READ;
    return nullptr;
  }
  first_ = block;
  first_slot_ = block->slot;
  count_ = n;
  read_at_ = swap_file.pages_written;
  return buffer_.data();
}

void PageWalkReader::release() {
  if (locked_ >= 0) unlock_page_frame(locked_);
  locked_ = -1;
}

void unlock_page_frame(int index) {
  if (index < 0 || index >= page_pool.frame_count) return;
  PageFrame& f = page_pool.frames[index];
  if (!(f.state & FRAME_IN_USE) || on_lru_list(index)) return;
  f.prev = page_pool.lru_tail;
  f.next = -1;
  if (page_pool.lru_tail != -1)
    page_pool.frames[page_pool.lru_tail].next = index;
  else
    page_pool.lru_head = index;
  page_pool.lru_tail = index;
  f.state &= static_cast<std::uint8_t>(~FRAME_LOCKED);
}

void mark_frame_dirty(int index) {
  if (index < 0) return;
  PageFrame& f = page_pool.frames[index];
  f.state |= FRAME_DIRTY;
  if (f.owner) forget_page_source(f.owner);
}

unsigned char* frame_data(int index) { return page_pool.frames[index].data; }

int write_block_page(LineBlock* block) {
  if (block->slot < 0) {
    if (!swap_file.free_slots.empty()) {
      block->slot = swap_file.free_slots.back();
      swap_file.free_slots.pop_back();
    } else {
      if (swap_file.state != SwapState::Open && !create_swap_file()) {
        swap_file.state = SwapState::Failed;
        error_number = ERR_SWAP_CREATE;
        return -1;
      }
      block->slot = swap_file.next_slot_number++;
    }
  }
  PageFrame& f = page_pool.frames[block->frame];
  // Counted before the write: a slot written in part no longer holds what
  // a walk may have read from it.
  ++swap_file.pages_written;
  if (!platform::write_all_at(swap_file.fd, f.data, PAGE_SIZE, slot_offset(block->slot))) {
    // The slot no longer holds this page: make sure it is written again.
    f.state |= FRAME_DIRTY;
    error_number = ERR_SWAP_WRITE;
    return -1;
  }
  f.state &= static_cast<std::uint8_t>(~FRAME_DIRTY);
  // The slot holds the page from now on.
  forget_page_source(block);
  return 0;
}

void free_page_frame(int index) {
  if (index < 0 || index >= page_pool.frame_count) return;
  if (on_lru_list(index)) unlink_lru(index);
  PageFrame& f = page_pool.frames[index];
  f.state = 0;
  f.owner = nullptr;
  f.next = f.prev = -1;
  if (index != 0 && index == page_pool.high_water - 1) {
    --page_pool.high_water;
  } else {
    f.prev = page_pool.free_head;
    page_pool.free_head = index;
  }
}

void release_swap_slot(std::int32_t slot) {
  if (slot < 0) return;
  try {
    swap_file.free_slots.push_back(slot);
  } catch (const std::bad_alloc&) {
    // The slot is only lost for reuse; the file grows a page instead.
  }
}

int check_page_frames() {
  int a = get_page_frame();
  if (a < 0) return -1;
  int b = get_page_frame();
  if (b < 0) {
    free_page_frame(a);
    return -1;
  }
  free_page_frame(b);
  free_page_frame(a);
  return 0;
}

void update_pool_usage() {}

void setopt_MAXXMS(std::string_view value) {
  int n = 0;
  for (char ch : value) {
    if (ch < '0' || ch > '9') break;
    if (n < 100000000) n = n * 10 + (ch - '0');
  }
  max_xms = n == 0 ? -1 : n;
}
