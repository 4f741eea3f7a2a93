#pragma once
// The undo journal: one record per permitted change, newest last, at most
// 100 steps. Saved bytes go to an unnamed temporary file rather than memory,
// so undoing the deletion or conversion of a huge range costs no memory.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>

namespace octrune {

enum class UndoType : std::uint8_t {
  ByteChanged = 0,
  BytesRemoved = 1,
  InsertBuffer = 2,
  ReplaceSelection = 3,
  AppendBuffer = 4,
  InsertNibble = 5,
  DeleteNibble = 6,
  Convert = 7,
};

const char* UndoDescription(UndoType type);

struct UndoRecord {
  UndoType type = UndoType::ByteChanged;
  bool changed_mark = false;  // the byte's changed mark (types 0, 5, 6)
  bool modified = false;      // the modified flag before the change
  std::int64_t cursor = 0;
  std::uint8_t nibble = 0;    // 0 or 1 in the hex area
  bool char_area = false;
  std::int64_t sel_start = -1, sel_end = -1, sel_anchor = -1;
  std::int64_t position = 0, removed = 0, inserted = 0;
  std::uint8_t old_byte = 0;  // types 0, 5, 6
  bool high = true;           // types 5, 6: which nibble
  std::int64_t old_size = 0;  // the data size before the change
  // Types 1, 3, 7: where the saved bytes lie in the journal's spill file.
  std::int64_t saved_offset = 0, saved_length = 0;
};

class UndoJournal {
 public:
  static constexpr int kMaxSteps = 100;

  explicit UndoJournal(std::filesystem::path temp_folder);
  ~UndoJournal();
  UndoJournal(const UndoJournal&) = delete;
  UndoJournal& operator=(const UndoJournal&) = delete;

  void Reset();
  bool Empty() const { return records_.empty(); }
  int Count() const { return static_cast<int>(records_.size()); }
  // "No Undo" when empty.
  std::string Description() const;

  // Appends a record; saved bytes, when any, are copied from fd (offset,
  // length) into the spill file first. False when they cannot be kept.
  bool Push(UndoRecord record, int fd = -1, std::int64_t offset = 0, std::int64_t length = 0);
  const UndoRecord& Back() const { return records_.back(); }
  void PopBack();

  // The spill file holding the saved bytes (for reading them back).
  int SpillFd() const { return spill_fd_; }

 private:
  std::filesystem::path temp_folder_;
  std::deque<UndoRecord> records_;
  int spill_fd_ = -1;
  std::int64_t spill_end_ = 0;
};

}  // namespace octrune
