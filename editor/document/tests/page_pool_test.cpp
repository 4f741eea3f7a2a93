#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

#include "editor/core/errors.h"
#include "editor/document/line_store.h"
#include "editor/document/page_pool.h"
#include "platform/folders.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A block whose page is filled with one byte value, resident and unlocked.
struct PageOwner {
  LineBlock block{nullptr, nullptr, nullptr, 0, 0, -1, -1};
};

class PagePoolTest : public TextStoreTest {
 protected:
  LineBlock* make_page(unsigned char fill) {
    owners_.push_back(std::make_unique<PageOwner>());
    LineBlock* b = &owners_.back()->block;
    const int index = get_page_frame();
    EXPECT_GE(index, 0);
    if (index < 0) return b;
    b->frame = index;
    page_pool.frames[index].owner = b;
    std::memset(frame_data(index), fill, PAGE_SIZE);
    mark_frame_dirty(index);
    unlock_page_frame(index);
    return b;
  }
  // Locks the page and checks every byte holds fill.
  bool page_holds(LineBlock* b, unsigned char fill) {
    if (lock_block_page(b) != 0) return false;
    const unsigned char* d = frame_data(b->frame);
    bool same = std::all_of(d, d + PAGE_SIZE, [fill](unsigned char c) { return c == fill; });
    unlock_page_frame(b->frame);
    return same;
  }
  // Locks and unlocks: the page becomes the most recently used.
  static bool touch(LineBlock* b) {
    if (lock_block_page(b) != 0) return false;
    unlock_page_frame(b->frame);
    return true;
  }
  void drop(LineBlock* b) {
    free_page_frame(b->frame);
    b->frame = -1;
    release_swap_slot(b->slot);
    b->slot = -1;
  }
  // Walks the LRU list both ways; returns its length, or -1 when the links
  // disagree.
  static int lru_length() {
    int n = 0, prev = -1;
    for (int i = page_pool.lru_head; i != -1; i = page_pool.frames[i].next) {
      if (page_pool.frames[i].prev != prev || ++n > page_pool.frame_count) return -1;
      prev = i;
    }
    return prev == page_pool.lru_tail ? n : -1;
  }
  void TearDown() override {
    for (auto& o : owners_) release_swap_slot(o->block.slot);
    owners_.clear();
    TextStoreTest::TearDown();
  }
  std::vector<std::unique_ptr<PageOwner>> owners_;
};

TEST_F(PagePoolTest, HandsOutNeverUsedFramesThenFreedOnesAndLowersHighWater) {
  int a = get_page_frame(), b = get_page_frame(), c = get_page_frame();
  EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({0, 1, 2}));
  EXPECT_EQ(page_pool.frames[b].state, FRAME_IN_USE | FRAME_LOCKED);

  free_page_frame(c);  // the highest frame handed out
  EXPECT_EQ(page_pool.high_water, 2);
  free_page_frame(b);  // now the highest again
  EXPECT_EQ(page_pool.high_water, 1);
  free_page_frame(a);  // frame 0 always goes to the free list
  EXPECT_EQ(page_pool.high_water, 1);
  EXPECT_EQ(page_pool.free_head, 0);

  a = get_page_frame();
  b = get_page_frame();
  c = get_page_frame();
  EXPECT_EQ(a, 0);
  free_page_frame(b);  // highest: high water goes down
  free_page_frame(a);  // lower: onto the free list, which is preferred
  EXPECT_EQ(get_page_frame(), 0);
  EXPECT_EQ(get_page_frame(), 1);
  EXPECT_EQ(get_page_frame(), 3);
}

// A pool started again in the same process (a restarted engine keeps the
// memory block) has every frame as a new pool has them, whatever the last
// session did with them; one of another size too.
TEST_F(PagePoolTest, APoolStartedAgainHasEveryFrameNew) {
  for (const int frames : {kFrames, kFrames, 2 * kFrames}) {
    std::vector<LineBlock*> blocks;
    for (int i = 0; i < kFrames + 3; ++i) blocks.push_back(make_page(static_cast<unsigned char>(i + 1)));
    drop(blocks[1]);
    drop(blocks.back());
    ASSERT_EQ(lock_block_page(blocks[2]), 0);  // one left locked
    for (auto& o : owners_) release_swap_slot(o->block.slot);
    owners_.clear();
    shutdown_text_store(true);
    free_frame_table();
    ASSERT_EQ(init_text_store(frames), 0);
    ASSERT_EQ(page_pool.frame_count, frames);
    EXPECT_EQ(page_pool.high_water, 0);
    EXPECT_EQ(page_pool.free_head, -1);
    EXPECT_EQ(page_pool.lru_head, -1);
    EXPECT_EQ(page_pool.lru_tail, -1);
    for (int i = 0; i < frames; ++i) {
      const PageFrame& f = page_pool.frames[i];
      EXPECT_TRUE(f.next == -1 && f.prev == -1 && f.state == 0 && f.owner == nullptr) << "frame " << i;
      EXPECT_EQ(f.data, page_pool.memory + static_cast<std::size_t>(i) * PAGE_SIZE) << "frame " << i;
    }
    EXPECT_EQ(get_page_frame(), 0);
    free_page_frame(0);
  }
}

TEST_F(PagePoolTest, EvictsLeastRecentlyUnlockedAndReadsBackExactBytes) {
  std::vector<LineBlock*> blocks;
  for (int i = 0; i < kFrames; ++i) blocks.push_back(make_page(static_cast<unsigned char>(i + 1)));
  EXPECT_EQ(swap_file.state, SwapState::NotCreated) << "no page written while frames are left";

  // Touch the first page so the second becomes the oldest.
  ASSERT_TRUE(touch(blocks[0]));
  LineBlock* extra = make_page(0xEE);
  EXPECT_EQ(blocks[1]->frame, -1);
  EXPECT_NE(blocks[0]->frame, -1);
  ASSERT_EQ(swap_file.state, SwapState::Open);

  // Cycle every page through the swap file and back.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < kFrames; ++i)
      EXPECT_TRUE(page_holds(blocks[i], static_cast<unsigned char>(i + 1))) << i;
  EXPECT_TRUE(page_holds(extra, 0xEE));
  EXPECT_EQ(lru_length(), kFrames);
}

TEST_F(PagePoolTest, CleanPageWithSlotIsNotWrittenAgainButDirtyOneIs) {
  std::vector<LineBlock*> blocks;
  for (int i = 0; i < kFrames + 1; ++i) blocks.push_back(make_page(static_cast<unsigned char>(i + 1)));
  LineBlock* first = blocks[0];
  ASSERT_EQ(first->frame, -1);
  ASSERT_GE(first->slot, 0);
  ASSERT_TRUE(page_holds(first, 1));  // read back: clean, slot kept

  // Change the slot behind the pool's back: a clean eviction must not
  // overwrite it, so reading back shows the change.
  const off_t offset = static_cast<off_t>(first->slot) * PAGE_SIZE;
  std::vector<unsigned char> marker(PAGE_SIZE, 0x77);
  ASSERT_EQ(pwrite(swap_file.fd, marker.data(), PAGE_SIZE, offset), PAGE_SIZE);
  for (int i = 1; i < kFrames + 1; ++i) ASSERT_TRUE(touch(blocks[i]));
  ASSERT_EQ(first->frame, -1);
  EXPECT_TRUE(page_holds(first, 0x77));

  // A dirty page is written out again.
  ASSERT_EQ(lock_block_page(first), 0);
  std::memset(frame_data(first->frame), 0x55, PAGE_SIZE);
  mark_frame_dirty(first->frame);
  unlock_page_frame(first->frame);
  for (int i = 1; i < kFrames + 1; ++i) ASSERT_TRUE(touch(blocks[i]));
  ASSERT_EQ(first->frame, -1);
  EXPECT_TRUE(page_holds(first, 0x55));
}

TEST_F(PagePoolTest, UnlockingTwiceKeepsTheListIntact) {
  LineBlock* a = make_page(1);
  LineBlock* b = make_page(2);
  unlock_page_frame(a->frame);
  unlock_page_frame(a->frame);
  EXPECT_EQ(lru_length(), 2);
  EXPECT_EQ(page_pool.lru_head, a->frame) << "a second unlock does not move the frame";
  ASSERT_EQ(lock_block_page(a), 0);
  ASSERT_EQ(lock_block_page(a), 0);
  EXPECT_EQ(lru_length(), 1);
  unlock_page_frame(a->frame);
  EXPECT_EQ(lru_length(), 2);
  EXPECT_EQ(page_pool.lru_tail, a->frame);
  EXPECT_EQ(page_pool.lru_head, b->frame);
}

TEST_F(PagePoolTest, SlotOfAFreedBlockIsReusedFirst) {
  std::vector<LineBlock*> blocks;
  for (int i = 0; i < kFrames + 2; ++i) blocks.push_back(make_page(static_cast<unsigned char>(i + 1)));
  ASSERT_GE(blocks[1]->slot, 0);
  const int reused = blocks[1]->slot;
  const int next_number = swap_file.next_slot_number;
  drop(blocks[1]);
  // The next page-out takes the freed slot rather than growing the file.
  make_page(0x40);
  EXPECT_EQ(swap_file.next_slot_number, next_number);
  bool found = false;
  for (auto& o : owners_)
    if (o->block.slot == reused && &o->block != blocks[1]) found = true;
  EXPECT_TRUE(found);
}

TEST_F(PagePoolTest, FailuresSetTheirErrorNumbers) {
  // Every frame locked: 65.
  std::vector<int> locked;
  for (int i = 0; i < kFrames; ++i) locked.push_back(get_page_frame());
  EXPECT_EQ(get_page_frame(), -1);
  EXPECT_EQ(error_number, ERR_ALL_FRAMES_LOCKED);
  EXPECT_EQ(check_page_frames(), -1);
  for (int i : locked) free_page_frame(i);
  EXPECT_EQ(check_page_frames(), 0);

  // A block with neither frame nor slot: 83.
  LineBlock orphan{nullptr, nullptr, nullptr, 0, 0, -1, -1};
  error_number = 0;
  EXPECT_EQ(lock_block_page(&orphan), -1);
  EXPECT_EQ(error_number, ERR_SWAP_READ);
}

TEST_F(PagePoolTest, SwapFileThatCannotBeCreatedLosesNoPage) {
  set_swap_folder("/nonexistent/folder");
  std::vector<LineBlock*> blocks;
  for (int i = 0; i < kFrames; ++i) blocks.push_back(make_page(static_cast<unsigned char>(i + 1)));
  EXPECT_EQ(get_page_frame(), -1);
  EXPECT_EQ(error_number, ERR_SWAP_CREATE);
  EXPECT_NE(blocks[0]->frame, -1) << "the victim stays with its block";

  set_swap_folder({});
  int index = get_page_frame();  // the next victim is written out now
  EXPECT_GE(index, 0);
  free_page_frame(index);
  for (int i = 0; i < kFrames; ++i) EXPECT_TRUE(page_holds(blocks[i], static_cast<unsigned char>(i + 1)));
}

TEST_F(PagePoolTest, ShortSwapWriteAndReadFailWithoutChangingPages) {
  std::vector<LineBlock*> blocks;
  for (int i = 0; i < kFrames + 1; ++i) blocks.push_back(make_page(static_cast<unsigned char>(i + 1)));
  ASSERT_EQ(swap_file.state, SwapState::Open);

  // Limit file sizes to one page: the next slot cannot be written.
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = PAGE_SIZE;
  setrlimit(RLIMIT_FSIZE, &small);
  error_number = 0;
  const int index = get_page_frame();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(error_number, ERR_SWAP_WRITE);
  for (int i = 0; i < kFrames + 1; ++i) EXPECT_TRUE(page_holds(blocks[i], static_cast<unsigned char>(i + 1))) << i;

  // A slot that cannot be read back: 83, and the block stays not resident.
  LineBlock* evicted = nullptr;
  for (LineBlock* b : blocks)
    if (b->frame == -1) evicted = b;
  ASSERT_NE(evicted, nullptr);
  // Point the swap file's descriptor at a file that cannot be read.
  const int write_only = open("/dev/null", O_WRONLY);
  ASSERT_GE(write_only, 0);
  ASSERT_GE(dup2(write_only, swap_file.fd), 0);
  close(write_only);
  error_number = 0;
  EXPECT_EQ(lock_block_page(evicted), -1);
  EXPECT_EQ(error_number, ERR_SWAP_READ);
  EXPECT_EQ(evicted->frame, -1);
}

TEST_F(PagePoolTest, SwapFileIsPrivateAndRemovedAtShutdown) {
  for (int i = 0; i < kFrames + 1; ++i) make_page(static_cast<unsigned char>(i));
  ASSERT_EQ(swap_file.state, SwapState::Open);
  const fs::path path = swap_file.path;
  EXPECT_TRUE(fs::equivalent(path.parent_path(), platform::temp_folder()));
  EXPECT_EQ(path.extension(), ".QX_");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  owners_.clear();
  shutdown_text_store();
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
